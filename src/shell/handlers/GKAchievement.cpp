/*
 * Implements the achievement object. Its identity and progress live in the game network record,
 * which is what reports send. The completed flag is separate: it changes only when markReported
 * copies the record's completion into it, so setting progress alone never makes an achievement
 * completed.
 */
#include "shell/handlers/GKAchievement.h"

#include "shell/bridge/BXClass.h"
#include "shell/bridge/BXMember.h"

#include <cmath>

GKAchievement::GKAchievement(const platform::GameNetworkAchievement& record) : record_(record)
{
    // A record from the network counts as already reported, so completed reflects its progress
    // from the start.
    markReported();
}

std::shared_ptr<GKAchievement> GKAchievement::initWithIdentifier(const std::string& identifier)
{
    record_.identifier = identifier;
    // Returns the object itself, so the object must already be owned by a shared_ptr.
    return std::static_pointer_cast<GKAchievement>(shared_from_this());
}

void GKAchievement::setPercentComplete(double percent)
{
    // A percentage that is not a number would poison every later comparison.
    record_.percentComplete = std::isnan(percent) ? 0 : percent;
}

std::string GKAchievement::description() const
{
    // std::to_string prints six decimals, so 50 percent shows as "50.000000%".
    return "<GKAchievement " + record_.identifier + " " + std::to_string(record_.percentComplete) + "%>";
}

const BXClass& GKAchievement::classRecord()
{
    // Booleans are declared with the "c" code. completed is read-only and is read through
    // isCompleted.
    static const BXClass record("GKAchievement", &BXObject::classRecord(), BXAlloc<GKAchievement>, {
        BXInstanceMethod<&GKAchievement::initWithIdentifier>("initWithIdentifier:"),
        BXInstanceMethod<&GKAchievement::identifier>("identifier"),
        BXInstanceMethod<&GKAchievement::setIdentifier>("setIdentifier:"),
        BXInstanceMethod<&GKAchievement::percentComplete>("percentComplete"),
        BXInstanceMethod<&GKAchievement::setPercentComplete>("setPercentComplete:"),
        BXInstanceMethod<&GKAchievement::isCompleted>("isCompleted"),
        BXInstanceMethod<&GKAchievement::showsCompletionBanner>("showsCompletionBanner"),
        BXInstanceMethod<&GKAchievement::setShowsCompletionBanner>("setShowsCompletionBanner:"),
        BXDeclaredProperty("identifier", "T@\"NSString\",C,N"),
        BXDeclaredProperty("percentComplete", "Td,N"),
        BXDeclaredProperty("completed", "Tc,R,N,GisCompleted"),
        BXDeclaredProperty("showsCompletionBanner", "Tc,N"),
    });
    return record;
}

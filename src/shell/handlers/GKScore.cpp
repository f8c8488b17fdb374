/*
 * Implements the score object's initializer, its description and its class record. The class
 * record exposes value, context and leaderboard as read-write properties, and rank and formatted
 * value as read-only ones, since those have no setters.
 */
#include "shell/handlers/GKScore.h"

#include "shell/bridge/BXClass.h"
#include "shell/bridge/BXMember.h"

std::shared_ptr<GKScore> GKScore::initWithLeaderboardIdentifier(const std::string& identifier)
{
    record_.leaderboardID = identifier;
    // Returns the object itself, so the object must already be owned by a shared_ptr.
    return std::static_pointer_cast<GKScore>(shared_from_this());
}

std::string GKScore::description() const
{
    // Value and context print as decimal integers: value 120 with context 7 gives "value 120
    // context 7".
    return "<GKScore " + record_.leaderboardID + " value " + std::to_string(record_.value) + " context " +
           std::to_string(record_.context) + ">";
}

const BXClass& GKScore::classRecord()
{
    // Value uses the signed 64-bit code "q" and context the unsigned "Q", which matches their C++
    // types.
    static const BXClass record("GKScore", &BXObject::classRecord(), BXAlloc<GKScore>, {
        BXInstanceMethod<&GKScore::initWithLeaderboardIdentifier>("initWithLeaderboardIdentifier:"),
        BXInstanceMethod<&GKScore::value>("value"),
        BXInstanceMethod<&GKScore::setValue>("setValue:"),
        BXInstanceMethod<&GKScore::context>("context"),
        BXInstanceMethod<&GKScore::setContext>("setContext:"),
        BXInstanceMethod<&GKScore::leaderboardIdentifier>("leaderboardIdentifier"),
        BXInstanceMethod<&GKScore::setLeaderboardIdentifier>("setLeaderboardIdentifier:"),
        BXInstanceMethod<&GKScore::rank>("rank"),
        BXInstanceMethod<&GKScore::formattedValue>("formattedValue"),
        BXDeclaredProperty("value", "Tq,N"),
        BXDeclaredProperty("context", "TQ,N"),
        BXDeclaredProperty("leaderboardIdentifier", "T@\"NSString\",C,N"),
        BXDeclaredProperty("rank", "Tq,R,N"),
        BXDeclaredProperty("formattedValue", "T@\"NSString\",R,N"),
    });
    return record;
}

/*
 * Shows scripts a one-button alert with a title, a message and a button label. No allocator is
 * registered, so scripts call it on the class itself.
 */
#include "shell/handlers/K4JSTools.h"

#include "platform/ui/AlertPresenter.h"
#include "shell/bridge/BXClass.h"
#include "shell/bridge/BXMember.h"

void K4JSTools::displaySimpleAlert(const std::string& title, const std::string& description,
                                   const std::string& buttonTitle)
{
    platform::AlertPresenter::Alert alert;
    alert.title = title;
    alert.message = description;
    alert.buttons = {buttonTitle};
    // Nothing is done with the answer.
    platform::AlertPresenter::shared().show(std::move(alert), [](const platform::AlertPresenter::Answer&) {});
}

const BXClass& K4JSTools::classRecord()
{
    static const BXClass record("K4JSTools", &BXObject::classRecord(), nullptr, {
        BXClassMethod<&K4JSTools::displaySimpleAlert>("displaySimpleAlert:withDescription:andButtonTitle:"),
    });
    return record;
}

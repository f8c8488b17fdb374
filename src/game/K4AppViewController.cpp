/*
 * Sets up the game's script view in a fixed order. The base controller builds the view with no
 * script path. Then the bootstrap script runs, the shell's native classes become global
 * constructors, and finally the game bundle runs.
 */
#include "game/K4AppViewController.h"

#include "game/scripts/K4GameBundle.h"
#include "host/QZJavaScriptView.h"
#include "host/scripts/QZBootstrapScript.h"
#include "shell/bridge/BXJavaScriptBridge.h"
#include "shell/handlers/GKAchievement.h"
#include "shell/handlers/GKScore.h"
#include "shell/handlers/K4GameCenterHandler.h"
#include "shell/handlers/K4IADHandler.h"
#include "shell/handlers/K4JSTools.h"
#include "shell/handlers/K4NotificationForwarder.h"

#include <optional>

K4AppViewController::K4AppViewController() : QZAppViewController(std::nullopt)
{
}

void K4AppViewController::loadView()
{
    QZAppViewController::loadView();
    QZJavaScriptView* view = scriptView();
    // Without a view there is no context to run scripts in, so all three steps are skipped.
    if (!view)
        return;
    // Failures of either script are logged by the view; the view stays up.
    QZBootstrapScript::evaluate(*view);
    BXJavaScriptBridge::addConstructorsInContext(view->jsGlobalContext(),
                                                 {&K4GameCenterHandler::classRecord(),
                                                  &K4NotificationForwarder::classRecord(), &GKScore::classRecord(),
                                                  &K4IADHandler::classRecord(), &K4JSTools::classRecord(),
                                                  &GKAchievement::classRecord()});
    // Runs last so that the bundle's code finds the bootstrap's definitions and the constructors
    // added just above already in the global context.
    K4GameBundle::evaluate(*view);
}

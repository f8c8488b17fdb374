/*
 * Loading the view runs, in this order, the bootstrap script and then the given path if there is
 * one; with no script view, neither runs.
 */
#include "app/ScriptAppViewController.h"

#include "host/QZJavaScriptView.h"
#include "host/scripts/QZBootstrapScript.h"

ScriptAppViewController::ScriptAppViewController(std::optional<std::string> script)
    : QZAppViewController(std::nullopt), script_(std::move(script))
{
}

void ScriptAppViewController::loadView()
{
    QZAppViewController::loadView();
    QZJavaScriptView* view = scriptView();
    if (!view)
        return;
    QZBootstrapScript::evaluate(*view);
    if (script_)
        view->loadScriptAtPath(*script_);
}

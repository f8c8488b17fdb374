#include "services/audio/QZSharedOpenALManager.h"

#include "host/QZSharedInstance.h"

std::shared_ptr<QZSharedOpenALManager> QZSharedOpenALManager::instance()
{
    return QZSharedInstance<QZSharedOpenALManager>::get([] { return std::shared_ptr<QZSharedOpenALManager>(new QZSharedOpenALManager()); });
}

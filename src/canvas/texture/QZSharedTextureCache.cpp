#include "canvas/texture/QZSharedTextureCache.h"

#include "host/QZSharedInstance.h"

std::shared_ptr<QZSharedTextureCache> QZSharedTextureCache::instance()
{
    return QZSharedInstance<QZSharedTextureCache>::get([] { return std::shared_ptr<QZSharedTextureCache>(new QZSharedTextureCache()); });
}

void QZSharedTextureCache::releaseStoragesOlderThan(double) {}

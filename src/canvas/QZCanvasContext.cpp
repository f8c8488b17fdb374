#include "canvas/QZCanvasContext.h"

QZCanvasContext::~QZCanvasContext() = default;

/*
 * Registers the CanvasPattern script class, which has no members of its own.
 */
#include "canvas/2d/QZBindingCanvasPattern.h"

#include "canvas/2d/QZCanvasPattern.h"

const QZBindingClassInfo QZBindingCanvasPattern::classInfo = {"CanvasPattern", &QZBindingBase::classInfo, {},
                                                              &QZMakeBinding<QZBindingCanvasPattern>};

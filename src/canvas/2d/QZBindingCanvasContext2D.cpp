#include "canvas/2d/QZBindingCanvasContext2D.h"

#include "canvas/2d/QZCanvasContext2D.h"

void QZBindingCanvasContext2D::initWithCanvas(JSObjectRef, std::shared_ptr<QZCanvasContext2D> renderingContext)
{
    renderingContext_ = std::move(renderingContext);
}

namespace {
constexpr std::span<const QZBindingMember> kMembers{};
}

const QZBindingClassInfo QZBindingCanvasContext2D::classInfo = {"CanvasContext2D", &QZBindingBase::classInfo, kMembers,
                                                                nullptr};

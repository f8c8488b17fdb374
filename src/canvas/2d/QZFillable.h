#pragma once

// A fill object of the 2D state (gradient or pattern). The rectangle fill
// asks which kind it is; any other kind draws nothing.
class QZFillable {
public:
    virtual ~QZFillable() = default;
};

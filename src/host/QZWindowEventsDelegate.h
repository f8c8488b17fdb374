#pragma once

// Told when the script view resumes, pauses or changes size (the
// window-events binding).
class QZWindowEventsDelegate {
public:
    virtual ~QZWindowEventsDelegate() = default;
    virtual void resume() = 0;
    virtual void pause() = 0;
    virtual void resize() = 0;
};

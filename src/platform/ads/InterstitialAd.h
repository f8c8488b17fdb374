#pragma once

#include <memory>

namespace platform {

class InterstitialAdDelegate;
class View;
struct AdError;

// A full-screen advertisement of the simulated ad network. It registers
// with the network when made; once loaded it can present itself once in a
// container view (it fills it with a placeholder ad; a tap there starts its
// ad action). Main thread only.
class InterstitialAd : public std::enable_shared_from_this<InterstitialAd> {
public:
    static std::shared_ptr<InterstitialAd> create();
    ~InterstitialAd();

    // Not held.
    void setDelegate(InterstitialAdDelegate* delegate) { delegate_ = delegate; }
    InterstitialAdDelegate* delegate() const { return delegate_; }

    bool isLoaded() const { return loaded_; }
    bool isActionInProgress() const { return actionInProgress_; }
    // False (nothing shown) unless loaded and not yet presented.
    bool presentInView(const std::shared_ptr<View>& container);
    // Ends an open action without telling the delegate it finished.
    void cancelAction();
    bool isPresented() const { return presented_; }

    // Network side (AdNetwork's controls end here).
    void receiveLoad();
    void receiveFailure(const AdError& error);
    void receiveUnload();
    void beginAction();
    void finishAction();

private:
    InterstitialAd() = default;

    InterstitialAdDelegate* delegate_ = nullptr;
    std::shared_ptr<View> content_;
    bool loaded_ = false;
    bool presented_ = false;
    bool actionInProgress_ = false;
};

} // namespace platform

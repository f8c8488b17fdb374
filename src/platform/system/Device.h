#pragma once

#include <string>

namespace platform {

// Facts about the device the engine runs on. The defaults come from the
// machine (uname); tests may set each one.
class Device {
public:
    enum class Idiom { Phone = 0, Pad = 1 };

    static Device& current();

    const std::string& systemName() const { return systemName_; }
    const std::string& systemVersion() const { return systemVersion_; }
    const std::string& model() const { return model_; }
    // Hardware model identifier (the kernel's machine name, such as "x86_64").
    const std::string& machine() const { return machine_; }
    Idiom userInterfaceIdiom() const { return idiom_; }

    void setSystemVersion(std::string version) { systemVersion_ = std::move(version); }
    void setModel(std::string model) { model_ = std::move(model); }
    void setMachine(std::string machine) { machine_ = std::move(machine); }
    void setUserInterfaceIdiom(Idiom idiom) { idiom_ = idiom; }

    // Compares dotted version texts numerically, part by part: -1, 0 or 1.
    static int compareVersions(const std::string& a, const std::string& b);

private:
    Device();
    std::string systemName_;
    std::string systemVersion_;
    std::string model_;
    std::string machine_;
    Idiom idiom_ = Idiom::Phone;
};

} // namespace platform

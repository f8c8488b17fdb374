#pragma once

#include <memory>
#include <string>

typedef struct FT_LibraryRec_* FT_Library;

namespace platform {

// The process's one FreeType library: font files, faces and the stroker all
// come from it. Faces hold it, so it outlives the last face even when that
// one goes during static destruction. Main thread only.
class FreeTypeLibrary {
public:
    static const std::shared_ptr<FreeTypeLibrary>& shared();
    ~FreeTypeLibrary();
    // Null when FreeType could not start.
    FT_Library handle() const { return library_; }
    static std::string describeError(int error);

private:
    FreeTypeLibrary();
    FreeTypeLibrary(const FreeTypeLibrary&) = delete;
    FreeTypeLibrary& operator=(const FreeTypeLibrary&) = delete;

    FT_Library library_ = nullptr;
};

} // namespace platform

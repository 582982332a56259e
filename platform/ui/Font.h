// A font: a name and a point size. The system fonts are always there; any
// other font exists once registered from a font file, as the platform's
// font manager registers the resource bundle's fonts.
//
// Font values may be used from any thread; the registry functions lock, so
// any thread may call them too.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace platform::ui {

class Font {
public:
    static constexpr const char* kSystemFontName = "System";
    static constexpr const char* kBoldSystemFontName = "System-Bold";

    static Font systemFont(double size) { return Font(kSystemFontName, size); }
    static Font boldSystemFont(double size) { return Font(kBoldSystemFontName, size); }

    // The font named `name` at `size` when it is a system font or has been
    // registered; nothing otherwise, as the platform answers nil.
    static std::optional<Font> named(const std::string& name, double size);

    // Registers the font in `file` under `name`. Answers false when the file
    // is not a readable regular file or `name` is registered already (the
    // platform refuses a second registration); true otherwise.
    static bool registerFont(const std::string& name, const std::filesystem::path& file);
    static bool isRegistered(const std::string& name);
    // Forgets every registration (tests start from a clean registry).
    static void unregisterAllFonts();

    const std::string& name() const { return name_; }
    double pointSize() const { return size_; }
    Font withSize(double size) const { return Font(name_, size); }

    // "System 17", "Quillon-Light 13".
    std::string description() const;

    bool operator==(const Font&) const = default;

private:
    Font(std::string name, double size) : name_(std::move(name)), size_(size) {}

    std::string name_;
    double size_;
};

}  // namespace platform::ui

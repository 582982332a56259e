// Exported constants of the SVG renderer: the names its size reader looks
// for, the template page, the page's script names, and the error key and
// codes of kTRQSVGErrorDomain (TRQConstants.h).
#pragma once

#include <cstdint>

inline constexpr const char* kParserEelementName = "svg";
inline constexpr const char* kParserAttribureWidth = "width";
inline constexpr const char* kParserAttribureHeight = "height";
// Read when the root gives no width or no height.

inline constexpr const char* kSVGHTMLFileName = "SVGTemplate";
inline constexpr const char* kSVGHTHMLFileType = "html";

inline constexpr const char* kJSContextKeyPath = "documentView.webView.mainFrame.javaScriptContext";
// The page's function that reports the picture as loaded.
inline constexpr const char* kJSContextLoadedKey = "loaded";
inline constexpr const char* kWebViewJavaScriptEvaluation = "document.body.innerHTML='';";
inline constexpr const char* kWebViewLoadEmptyHTML = "";

// The user-info key of an SVG error's text.
inline constexpr const char* kTRQSVGError = "error";

enum class TRQSVGErrorCode : std::int64_t {
    kTRQSVGErrorCodeNoValidSVG = 30001,
    kTRQSVGErrorCodeImageNotGenerated = 30002,
    kTRQSVGErrorCodeJSNotLoaded = 30003,
    kTRQSVGErrorCodeMemoryWarning = 30004,
};

inline constexpr const char* kTRQSVGNoValidSVGKey = "trq_err_no_valid_svg";
inline constexpr const char* kTRQSVGImageNotGeneratedKey = "trq_err_image_not_generated";
inline constexpr const char* kTRQSVGMemoryWarningKey = "trq_err_memory_warning";

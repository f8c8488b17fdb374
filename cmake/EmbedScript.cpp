// Build-time tool: embed_script <script.js> <output.cpp> <symbol>
// Checks that the script is UTF-8 and that the script engine accepts its
// syntax, then writes a C++ source defining the text as a NUL-terminated
// byte array <symbol> and its byte length <symbol>Length. On any failure it
// prints "<file>:<line>: <message>", writes nothing and exits 1.
#include <JavaScriptCore/JavaScript.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

bool readFile(const std::string& path, std::string& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// The line of the first byte that is not well-formed UTF-8, or 0.
size_t firstInvalidUTF8Line(const std::string& text)
{
    size_t line = 1;
    size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        size_t length = 0;
        unsigned minimum = 0;
        unsigned code = 0;
        if (c < 0x80) {
            if (c == '\n')
                ++line;
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            length = 2, minimum = 0x80, code = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3, minimum = 0x800, code = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4, minimum = 0x10000, code = c & 0x07;
        } else {
            return line;
        }
        if (i + length > text.size())
            return line;
        for (size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return line;
            code = (code << 6) | (next & 0x3F);
        }
        if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return line;
        i += length;
    }
    return 0;
}

std::string toUTF8(JSContextRef context, JSValueRef value)
{
    JSStringRef string = JSValueToStringCopy(context, value, nullptr);
    if (!string)
        return "(no text)";
    std::vector<char> buffer(JSStringGetMaximumUTF8CStringSize(string));
    JSStringGetUTF8CString(string, buffer.data(), buffer.size());
    JSStringRelease(string);
    return buffer.data();
}

// Empty when the syntax is fine, else "<line>: <message>".
std::string checkSyntax(const std::string& text, const std::string& name)
{
    JSGlobalContextRef context = JSGlobalContextCreate(nullptr);
    JSStringRef script = JSStringCreateWithUTF8CString(text.c_str());
    JSStringRef url = JSStringCreateWithUTF8CString(name.c_str());
    JSValueRef exception = nullptr;
    const bool valid = JSCheckScriptSyntax(context, script, url, 1, &exception);
    std::string problem;
    if (!valid) {
        std::string line = "?";
        if (exception && JSValueIsObject(context, exception)) {
            JSStringRef lineName = JSStringCreateWithUTF8CString("line");
            JSValueRef lineValue = JSObjectGetProperty(context, JSValueToObject(context, exception, nullptr), lineName,
                                                       nullptr);
            JSStringRelease(lineName);
            if (lineValue && !JSValueIsUndefined(context, lineValue))
                line = toUTF8(context, lineValue);
        }
        problem = line + ": " + (exception ? toUTF8(context, exception) : std::string("syntax error"));
    }
    JSStringRelease(url);
    JSStringRelease(script);
    JSGlobalContextRelease(context);
    return problem;
}

std::string cppSource(const std::string& text, const std::string& symbol, const std::string& name)
{
    std::ostringstream out;
    out << "// Generated at build time from " << name << "; do not edit.\n"
        << "#include <cstddef>\n\n"
        << "extern const char " << symbol << "[];\n"
        << "extern const std::size_t " << symbol << "Length;\n\n"
        << "const char " << symbol << "[] = {";
    for (size_t i = 0; i < text.size(); ++i) {
        out << (i % 16 == 0 ? "\n    " : " ") << static_cast<int>(static_cast<signed char>(text[i])) << ',';
    }
    out << "\n    0,\n};\n"
        << "const std::size_t " << symbol << "Length = " << text.size() << ";\n";
    return out.str();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <script.js> <output.cpp> <symbol>\n", argv[0]);
        return 2;
    }
    const std::string input = argv[1];
    const std::string output = argv[2];
    const std::string symbol = argv[3];
    const std::string name = std::filesystem::path(input).filename().string();

    std::string text;
    if (!readFile(input, text)) {
        std::fprintf(stderr, "%s: cannot be read\n", input.c_str());
        return 1;
    }
    if (text.find('\0') != std::string::npos) {
        std::fprintf(stderr, "%s: holds a NUL byte\n", input.c_str());
        return 1;
    }
    if (size_t line = firstInvalidUTF8Line(text)) {
        std::fprintf(stderr, "%s:%zu: not UTF-8\n", input.c_str(), line);
        return 1;
    }
    std::string problem = checkSyntax(text, name);
    if (!problem.empty()) {
        std::fprintf(stderr, "%s:%s\n", input.c_str(), problem.c_str());
        return 1;
    }

    // Written beside, then moved in place: a failed run leaves no half file.
    const std::string temporary = output + ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << cppSource(text, symbol, name);
        if (!out) {
            std::fprintf(stderr, "%s: cannot be written\n", temporary.c_str());
            return 1;
        }
    }
    std::error_code error;
    std::filesystem::rename(temporary, output, error);
    if (error) {
        std::fprintf(stderr, "%s: %s\n", output.c_str(), error.message().c_str());
        return 1;
    }
    return 0;
}

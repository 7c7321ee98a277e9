// Text between the workbench's strings and the window's wide-character controls. Paths, gauge
// names and the host's messages are in the ANSI code page, as the host's file functions take them;
// what the host says a value means is UTF-8 (it has a degree sign).
#pragma once

#include <windows.h>

#include <string>

inline std::wstring Wide(const std::string& text, UINT code_page = CP_ACP) {
    if (text.empty()) return {};
    int length = MultiByteToWideChar(code_page, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring wide(length, L'\0');
    MultiByteToWideChar(code_page, 0, text.data(), int(text.size()), wide.data(), length);
    return wide;
}
inline std::wstring WideFromUtf8(const std::string& text) { return Wide(text, CP_UTF8); }

inline std::string Narrow(const std::wstring& text) {
    if (text.empty()) return {};
    int length = WideCharToMultiByte(CP_ACP, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string narrow(length, '\0');
    WideCharToMultiByte(CP_ACP, 0, text.data(), int(text.size()), narrow.data(), length, nullptr, nullptr);
    return narrow;
}

inline std::wstring WindowText(HWND window) {
    std::wstring text(size_t(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(GetWindowTextW(window, text.data(), int(text.size())));
    return text;
}

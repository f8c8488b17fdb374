#pragma once

#include <GLES2/gl2.h>

#include <cstdint>

// Bytes per pixel of a GL pixel type and format; 0 for a pair it does not
// know. The packed 16-bit types are 2 bytes whatever the format.
uint32_t bytesPerPixel(GLenum type, GLenum format);

// Components per pixel of an unpacked format; 0 for formats it does not know.
uint32_t componentsPerPixel(GLenum format);

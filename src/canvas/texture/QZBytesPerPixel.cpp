/*
 * Maps GL type and format pairs to byte sizes: the component count times the component size, or a
 * fixed 2 for the packed types.
 */
#include "canvas/texture/QZBytesPerPixel.h"

#include <GLES2/gl2ext.h>

uint32_t componentsPerPixel(GLenum format)
{
    switch (format) {
    case GL_ALPHA:
    case GL_LUMINANCE:
        return 1;
    case GL_LUMINANCE_ALPHA:
        return 2;
    case GL_RGB:
        return 3;
    case GL_RGBA:
        return 4;
    default:
        return 0;
    }
}

uint32_t bytesPerPixel(GLenum type, GLenum format)
{
    switch (type) {
    case GL_UNSIGNED_SHORT_4_4_4_4:
    case GL_UNSIGNED_SHORT_5_5_5_1:
    case GL_UNSIGNED_SHORT_5_6_5:
        return 2;
    case GL_UNSIGNED_BYTE:
        // Example: GL_FLOAT with GL_RGBA gives 16 bytes; an unknown format gives 0 for every
        // unpacked type.
        return componentsPerPixel(format);
    case GL_HALF_FLOAT_OES:
        return 2 * componentsPerPixel(format);
    case GL_FLOAT:
        return 4 * componentsPerPixel(format);
    default:
        return 0;
    }
}

// renderGallery: every stock control in several states, drawn off screen into a PNG file.
#pragma once

// [ui] Builds a frame of stock controls with synthetic bitmaps, draws it off screen and
// writes it to pngPath; 0 on success, 1 when the file cannot be written.
int renderGallery(const char *pngPath);

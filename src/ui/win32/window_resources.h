#pragma once

// Resource numbers of the window's pictures (window.rc), PNG files kept as
// they are drawn by tools/draw_pictures.py. The program's icon is resource 1.
#define FENWIX_PICTURE_LOGO 201
#define FENWIX_PICTURE_MINIMIZE 202
#define FENWIX_PICTURE_MAXIMIZE 203
#define FENWIX_PICTURE_RESTORE 204
#define FENWIX_PICTURE_CLOSE 205
#define FENWIX_PROGRAM_ICON 1

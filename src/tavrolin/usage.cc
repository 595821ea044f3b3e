/*
 * Prints one fixed help text and ends the run with status 0 through process_end, so an installed
 * hook can take over from there.
 */
#include "tavrolin/usage.h"

#include <cstdio>

#include "tavrolin/process_end.h"

// The adjacent literals join into one string. In the CSV format, the nested brackets mean that
// fields can be left out only from the right: 16,16,0,0,32,0,0,h copies a 16 by 16 area from 0,0
// to 32,0 out of input 0, flipped horizontally, and the operators cannot be given without the
// input index.
const char kUsageText[] =
    "tavrolin 1.0, the sprite sheet builder\r\n"
    "\r\n"
    "./tavrolin [-s <w>,<h>] [-m <w>,<h>] [-f <pal>] [-r <png>] [-p <png>] [-t] <csv>|- "
    "<output png> <input #1> [input #2] [input #3...]\r\n"
    "./tavrolin -l <layout> <csv>\r\n\r\n"
    " -s <w>,<h>     specify the output image's size (otherwise calculated from CSV)\r\n"
    " -m <w>,<h>     specify minimum frame size\r\n"
    " -f <pal>       force colors to be the ones on the parameter palette\r\n"
    " -r <png>       replace colors using image rows (first row \"to\", others \"from\")\r\n"
    " -p <png>       define palette variations and de-colorize\r\n"
    " -t             make the output a truecolor image\r\n"
    " -e             save output even if it's empty\r\n"
    " -l             convert Kesmirth Layout to tavrolin CSV\r\n"
    " <csv>|-        CSV file that describes the areas (or \"-\" to copy all)\r\n"
    " <output png>   output image, always (indexed or truecolor) png with alpha\r\n"
    " <input>        input image(s) (png, jpg, gif, tga, bmp, pnm, psd)\r\n\r\n"
    "CSV format:\r\n # comment\r\n"
    " width,height,srcx,srcy,dstx,dsty[,inputidx[,operators[,outsuffix]]]\r\n\r\n"
    "Operators (more can be specified):\r\n"
    " a - use alpha blending instead of replace\r\n"
    " e - erase using alpha mask\r\n"
    " r - rotate clockwise\r\n"
    " c - rotate counter clockwise\r\n"
    " v - flip vertically\r\n"
    " h - flip horizontally\r\n"
    " g - scale, grow to double\r\n\r\n";

void usage() {
  // fputs adds no line end of its own, and process_end does the flushing.
  std::fputs(kUsageText, stdout);
  process_end(kExitOk);
}

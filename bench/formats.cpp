// Prints the format table for the benchmark scripts, one format a line: key, name, extension,
// 1 when its times are frame numbers, and the peak memory factors of its reading and its writing.
// The scripts keep no list of formats of their own.
#include <iostream>

#include "core/formattable.h"

int main() {
  for (const velmora::FormatInfo& f : velmora::Formats()) {
    std::cout << f.identity.key << '\t' << f.identity.name << '\t' << f.identity.extension << '\t'
              << (f.identity.countsFrames ? 1 : 0) << '\t' << f.reading.peakPerByte << '\t'
              << f.writing.peakPerByte << '\n';
  }
  return 0;
}

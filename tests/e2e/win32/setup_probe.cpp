// Stand-in for a setup program run in setup mode: writes its current folder and
// its arguments, one a line, to the file its first argument names (outside the
// folder it runs in, which goes once it ends), stays a moment and exits with 7.
#include <windows.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 2) return 1;
  char folder[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, folder);
  FILE* out = std::fopen(argv[1], "wb");
  if (!out) return 1;
  std::fprintf(out, "%s\n", folder);
  for (int i = 2; i < argc; ++i) std::fprintf(out, "%s\n", argv[i]);
  std::fclose(out);
  // Long enough that a stub which did not wait would have removed the folder or
  // ended first.
  Sleep(500);
  return 7;
}

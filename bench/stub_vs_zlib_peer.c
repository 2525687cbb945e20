/* stub_vs_zlib_peer ZIPFILE (built by bench/stub-vs-zlib): the benchmark's peer, a plain Win32
 * console extractor on zlib. It walks the archive's local headers from the start of the file and
 * writes every entry below the current folder with CreateFileA/WriteFile:
 * stored entries copied, deflated ones through zlib's inflate, each checked
 * with zlib's crc32, 64 KiB buffers. Exit code: the number of entries that
 * failed (0 for none). Folders named in an entry's path are created. */
#include <windows.h>
#include <stdio.h>
#include <string.h>
#include <zlib.h>

enum { kBuffer = 65536, kHeader = 30, kLocalSignature = 0x04034B50 };

static unsigned Read16(const unsigned char* p) { return p[0] | p[1] << 8; }
static unsigned long Read32(const unsigned char* p) {
  return Read16(p) | (unsigned long)Read16(p + 2) << 16;
}

static int ReadAll(HANDLE file, void* to, DWORD count) {
  DWORD got = 0;
  return ReadFile(file, to, count, &got, NULL) && got == count;
}

static void CreateFolders(char* path) {
  for (char* p = path; *p; ++p) {
    if (*p == '\\') {
      *p = 0;
      CreateDirectoryA(path, NULL);
      *p = '\\';
    }
  }
}

static unsigned char input[kBuffer], output[kBuffer];

/* Writes one entry of method 0 or 8; 1 when its CRC matched. */
static int Extract(HANDLE archive, HANDLE out, unsigned method, unsigned long size,
                   unsigned long crc) {
  unsigned long check = crc32(0, NULL, 0);
  DWORD written;
  z_stream z;
  int status = Z_OK;
  memset(&z, 0, sizeof z);
  if (method == 8 && inflateInit2(&z, -MAX_WBITS) != Z_OK) return 0;
  while (size > 0 && status != Z_STREAM_END) {
    DWORD want = size < kBuffer ? size : kBuffer;
    DWORD got = 0;
    if (!ReadFile(archive, input, want, &got, NULL) || got == 0) break;
    size -= got;
    if (method == 0) {
      WriteFile(out, input, got, &written, NULL);
      check = crc32(check, input, got);
      continue;
    }
    z.next_in = input;
    z.avail_in = got;
    do {
      z.next_out = output;
      z.avail_out = kBuffer;
      status = inflate(&z, Z_NO_FLUSH);
      if (status != Z_OK && status != Z_STREAM_END) break;
      DWORD produced = kBuffer - z.avail_out;
      WriteFile(out, output, produced, &written, NULL);
      check = crc32(check, output, produced);
    } while (z.avail_in > 0 && status != Z_STREAM_END);
    if (status != Z_OK && status != Z_STREAM_END) break;
  }
  if (method == 8) inflateEnd(&z);
  return check == crc;
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: zlib-peer ZIPFILE\n");
    return 255;
  }
  HANDLE archive = CreateFileA(argv[1], GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, NULL);
  if (archive == INVALID_HANDLE_VALUE) return 255;
  int failed = 0;
  unsigned char header[kHeader];
  char name[1024];
  LARGE_INTEGER position = {0};
  while (ReadAll(archive, header, kHeader) && Read32(header) == kLocalSignature) {
    unsigned method = Read16(header + 8);
    unsigned long crc = Read32(header + 14), size = Read32(header + 18);
    unsigned nameLength = Read16(header + 26), extraLength = Read16(header + 28);
    if (nameLength >= sizeof name || !ReadAll(archive, name, nameLength)) return 255;
    name[nameLength] = 0;
    for (char* p = name; *p; ++p) {
      if (*p == '/') *p = '\\';
    }
    SetFilePointer(archive, (LONG)extraLength, NULL, FILE_CURRENT);
    LARGE_INTEGER zero = {0};
    SetFilePointerEx(archive, zero, &position, FILE_CURRENT);
    CreateFolders(name);
    if (nameLength > 0 && name[nameLength - 1] != '\\') {
      HANDLE out = CreateFileA(name, GENERIC_WRITE, FILE_SHARE_WRITE, NULL, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, NULL);
      if (out == INVALID_HANDLE_VALUE || (method != 0 && method != 8) ||
          !Extract(archive, out, method, size, crc)) {
        ++failed;
      }
      if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
    }
    position.QuadPart += size;
    SetFilePointerEx(archive, position, NULL, FILE_BEGIN);
  }
  CloseHandle(archive);
  return failed;
}

// MD5 message digest (RFC 1321).
#pragma once

#include "Core/Foundation/CoreTypes.h"

struct FMD5Context {
  DWORD State[4];
  DWORD Count[2]; // number of bits hashed, low word first
  BYTE Buffer[64];
};

void appMD5Init(FMD5Context* Context);
void appMD5Update(FMD5Context* Context, const BYTE* Input, INT Length);
// Writes the 16-byte digest and clears the whole context.
void appMD5Final(BYTE* Digest, FMD5Context* Context);

// One 64-byte block into the four state words.
void appMD5Transform(DWORD* State, const BYTE* Block);
// Words to bytes and back, little-endian whatever the host; Len in bytes.
void appMD5Encode(BYTE* Output, const DWORD* Input, INT Len);
void appMD5Decode(DWORD* Output, const BYTE* Input, INT Len);

/*
 * Computes an MD5 digest over input delivered in pieces of any length. Init must come first; each
 * Update adds to the bit count, completes the partial block held in the context, transforms whole
 * blocks straight from the caller's memory and stores the remainder. Final sends padding and the
 * message length through the same Update and then writes out the state, so the context needs a new
 * Init before it is used again.
 */
#include "Core/Foundation/Md5.h"

#include "Core/Foundation/MemUtils.h"

namespace {

// N must lie in 1 ... 31: a shift by 32 would be undefined. The steps below pass 4 ... 23.
inline DWORD RotateLeft(DWORD X, INT N) { return (X << N) | (X >> (32 - N)); }
// Bitwise choice: Y where X has a 1, Z where it has a 0. G chooses the same way, with Z as the
// selector.
inline DWORD F(DWORD X, DWORD Y, DWORD Z) { return (X & Y) | (~X & Z); }
inline DWORD G(DWORD X, DWORD Y, DWORD Z) { return (X & Z) | (Y & ~Z); }
inline DWORD H(DWORD X, DWORD Y, DWORD Z) { return X ^ Y ^ Z; }
inline DWORD I(DWORD X, DWORD Y, DWORD Z) { return Y ^ (X | ~Z); }

template <DWORD (*Fn)(DWORD, DWORD, DWORD)>
inline void Step(DWORD& A, DWORD B, DWORD C, DWORD D, DWORD X, INT S, DWORD T) {
  A = B + RotateLeft(A + Fn(B, C, D) + X + T, S);
}

const BYTE Padding[64] = {0x80};

} // namespace

void appMD5Init(FMD5Context* Context) {
  Context->Count[0] = Context->Count[1] = 0;
  Context->State[0] = 0x67452301;
  Context->State[1] = 0xefcdab89;
  Context->State[2] = 0x98badcfe;
  Context->State[3] = 0x10325476;
}

void appMD5Update(FMD5Context* Context, const BYTE* Input, INT Length) {
  if (Length <= 0)
    return;
  // Bytes already waiting in Buffer: the bit count divided by 8, modulo 64.
  INT Index = (INT)((Context->Count[0] >> 3) & 0x3F);
  const DWORD Bits = (DWORD)Length << 3;
  // An unsigned sum smaller than one of its addends has wrapped, so carry into the high word.
  if ((Context->Count[0] += Bits) < Bits)
    Context->Count[1]++;
  // The top three bits of Length were lost by the shift above: 0x20000000 bytes give Bits = 0 and
  // add 1 here.
  Context->Count[1] += (DWORD)Length >> 29;

  const INT PartLen = 64 - Index;
  INT i = 0;
  if (Length >= PartLen) {
    appMemcpy(&Context->Buffer[Index], Input, (size_t)PartLen);
    appMD5Transform(Context->State, Context->Buffer);
    // With Index 60 and Length 200, 4 bytes complete the buffer, blocks start at 4, 68 and 132,
    // and the last 4 bytes are left for the buffer.
    for (i = PartLen; i + 63 < Length; i += 64)
      appMD5Transform(Context->State, &Input[i]);
    Index = 0;
  }
  appMemcpy(&Context->Buffer[Index], &Input[i], (size_t)(Length - i));
}

void appMD5Final(BYTE* Digest, FMD5Context* Context) {
  BYTE Bits[8];
  // Save the length before padding, because the Update calls below advance Count too.
  appMD5Encode(Bits, Context->Count, 8);
  const INT Index = (INT)((Context->Count[0] >> 3) & 0x3F);
  // Pad to 56 modulo 64, leaving 8 bytes for the length. At least one byte is always added: Index
  // 55 gives 1, Index 56 gives 64, which is all of Padding.
  const INT PadLen = Index < 56 ? 56 - Index : 120 - Index;
  appMD5Update(Context, Padding, PadLen);
  appMD5Update(Context, Bits, 8);
  appMD5Encode(Digest, Context->State, 16);
  appMemzero(Context, sizeof(*Context));
}

void appMD5Transform(DWORD* State, const BYTE* Block) {
  DWORD A = State[0], B = State[1], C = State[2], D = State[3], X[16];
  appMD5Decode(X, Block, 64);

  // The argument order rotates by one place each step, so the word just computed becomes B of the
  // next step without any copying.
  Step<F>(A, B, C, D, X[0], 7, 0xd76aa478);
  Step<F>(D, A, B, C, X[1], 12, 0xe8c7b756);
  Step<F>(C, D, A, B, X[2], 17, 0x242070db);
  Step<F>(B, C, D, A, X[3], 22, 0xc1bdceee);
  Step<F>(A, B, C, D, X[4], 7, 0xf57c0faf);
  Step<F>(D, A, B, C, X[5], 12, 0x4787c62a);
  Step<F>(C, D, A, B, X[6], 17, 0xa8304613);
  Step<F>(B, C, D, A, X[7], 22, 0xfd469501);
  Step<F>(A, B, C, D, X[8], 7, 0x698098d8);
  Step<F>(D, A, B, C, X[9], 12, 0x8b44f7af);
  Step<F>(C, D, A, B, X[10], 17, 0xffff5bb1);
  Step<F>(B, C, D, A, X[11], 22, 0x895cd7be);
  Step<F>(A, B, C, D, X[12], 7, 0x6b901122);
  Step<F>(D, A, B, C, X[13], 12, 0xfd987193);
  Step<F>(C, D, A, B, X[14], 17, 0xa679438e);
  Step<F>(B, C, D, A, X[15], 22, 0x49b40821);

  // Each later round reads all sixteen words in another order: here the index advances by 5 modulo
  // 16, then by 3, then by 7.
  Step<G>(A, B, C, D, X[1], 5, 0xf61e2562);
  Step<G>(D, A, B, C, X[6], 9, 0xc040b340);
  Step<G>(C, D, A, B, X[11], 14, 0x265e5a51);
  Step<G>(B, C, D, A, X[0], 20, 0xe9b6c7aa);
  Step<G>(A, B, C, D, X[5], 5, 0xd62f105d);
  Step<G>(D, A, B, C, X[10], 9, 0x02441453);
  Step<G>(C, D, A, B, X[15], 14, 0xd8a1e681);
  Step<G>(B, C, D, A, X[4], 20, 0xe7d3fbc8);
  Step<G>(A, B, C, D, X[9], 5, 0x21e1cde6);
  Step<G>(D, A, B, C, X[14], 9, 0xc33707d6);
  Step<G>(C, D, A, B, X[3], 14, 0xf4d50d87);
  Step<G>(B, C, D, A, X[8], 20, 0x455a14ed);
  Step<G>(A, B, C, D, X[13], 5, 0xa9e3e905);
  Step<G>(D, A, B, C, X[2], 9, 0xfcefa3f8);
  Step<G>(C, D, A, B, X[7], 14, 0x676f02d9);
  Step<G>(B, C, D, A, X[12], 20, 0x8d2a4c8a);

  Step<H>(A, B, C, D, X[5], 4, 0xfffa3942);
  Step<H>(D, A, B, C, X[8], 11, 0x8771f681);
  Step<H>(C, D, A, B, X[11], 16, 0x6d9d6122);
  Step<H>(B, C, D, A, X[14], 23, 0xfde5380c);
  Step<H>(A, B, C, D, X[1], 4, 0xa4beea44);
  Step<H>(D, A, B, C, X[4], 11, 0x4bdecfa9);
  Step<H>(C, D, A, B, X[7], 16, 0xf6bb4b60);
  Step<H>(B, C, D, A, X[10], 23, 0xbebfbc70);
  Step<H>(A, B, C, D, X[13], 4, 0x289b7ec6);
  Step<H>(D, A, B, C, X[0], 11, 0xeaa127fa);
  Step<H>(C, D, A, B, X[3], 16, 0xd4ef3085);
  Step<H>(B, C, D, A, X[6], 23, 0x04881d05);
  Step<H>(A, B, C, D, X[9], 4, 0xd9d4d039);
  Step<H>(D, A, B, C, X[12], 11, 0xe6db99e5);
  Step<H>(C, D, A, B, X[15], 16, 0x1fa27cf8);
  Step<H>(B, C, D, A, X[2], 23, 0xc4ac5665);

  Step<I>(A, B, C, D, X[0], 6, 0xf4292244);
  Step<I>(D, A, B, C, X[7], 10, 0x432aff97);
  Step<I>(C, D, A, B, X[14], 15, 0xab9423a7);
  Step<I>(B, C, D, A, X[5], 21, 0xfc93a039);
  Step<I>(A, B, C, D, X[12], 6, 0x655b59c3);
  Step<I>(D, A, B, C, X[3], 10, 0x8f0ccc92);
  Step<I>(C, D, A, B, X[10], 15, 0xffeff47d);
  Step<I>(B, C, D, A, X[1], 21, 0x85845dd1);
  Step<I>(A, B, C, D, X[8], 6, 0x6fa87e4f);
  Step<I>(D, A, B, C, X[15], 10, 0xfe2ce6e0);
  Step<I>(C, D, A, B, X[6], 15, 0xa3014314);
  Step<I>(B, C, D, A, X[13], 21, 0x4e0811a1);
  Step<I>(A, B, C, D, X[4], 6, 0xf7537e82);
  Step<I>(D, A, B, C, X[11], 10, 0xbd3af235);
  Step<I>(C, D, A, B, X[2], 15, 0x2ad7d2bb);
  Step<I>(B, C, D, A, X[9], 21, 0xeb86d391);

  State[0] += A;
  State[1] += B;
  State[2] += C;
  State[3] += D;
  appMemzero(X, sizeof(X));
}

void appMD5Encode(BYTE* Output, const DWORD* Input, INT Len) {
  // Len must be a multiple of 4, since whole words are written.
  for (INT i = 0, j = 0; j < Len; i++, j += 4) {
    Output[j] = (BYTE)(Input[i] & 0xff);
    Output[j + 1] = (BYTE)((Input[i] >> 8) & 0xff);
    Output[j + 2] = (BYTE)((Input[i] >> 16) & 0xff);
    Output[j + 3] = (BYTE)((Input[i] >> 24) & 0xff);
  }
}

void appMD5Decode(DWORD* Output, const BYTE* Input, INT Len) {
  for (INT i = 0, j = 0; j < Len; i++, j += 4)
    Output[i] = (DWORD)Input[j] | ((DWORD)Input[j + 1] << 8) | ((DWORD)Input[j + 2] << 16) | ((DWORD)Input[j + 3] << 24);
}

#include "Core/Foundation/ReadCache.h"

#include "Platform/OS/OS.h"

#include <cstring>

TCache<FArchive*, ReadBuffer*>* gpBufferCache = nullptr;

namespace {

// Whole seconds of the platform clock.
INT NowSeconds() { return (INT)(OSGetTime() / (OSTime)OS_TIMER_CLOCK); }

INT RoundUp32(INT N) { return (INT)(((SQWORD)N + 31) & ~(SQWORD)31); }

}  // namespace

BYTE* appMallocTransferBuffer(DWORD Size) {
  // GMalloc aligns to 16 bytes: take 32 more, align up, and keep the distance to
  // the block's start in the byte before the aligned address.
  if (Size > 0xFFFFFFFFu - 32) return nullptr;
  BYTE* Raw = (BYTE*)appMalloc(Size + 32);
  if (!Raw) return nullptr;
  BYTE* Aligned = (BYTE*)(((PTRINT)Raw + 32) & ~(PTRINT)31);
  Aligned[-1] = (BYTE)(Aligned - Raw);
  return Aligned;
}

void appFreeTransferBuffer(void* Buffer) {
  if (!Buffer) return;
  BYTE* Aligned = (BYTE*)Buffer;
  appFree(Aligned - Aligned[-1]);
}

ReadBuffer::ReadBuffer(INT InOffset, INT InSize) : Offset(InOffset), Data(nullptr), Size(InSize), LastUsed(NowSeconds()) {
  if (InSize >= 0) Data = appMallocTransferBuffer((DWORD)RoundUp32(InSize));
}

ReadBuffer::~ReadBuffer() { appFreeTransferBuffer(Data); }

FArchiveCachedReaderBase::FArchiveCachedReaderBase(FArchive* InInner) : Inner(InInner) {
  ArIsLoading = 1;
  ArIsPersistent = 1;
  if (!gpBufferCache) gpBufferCache = new TCache<FArchive*, ReadBuffer*>(CACHE_CAPACITY);
}

FArchiveCachedReaderBase::~FArchiveCachedReaderBase() {
  if (CurrentBuffer && !CurrentBuffer->InCache) delete CurrentBuffer;
  CurrentBuffer = nullptr;
  if (HasCached && gpBufferCache) gpBufferCache->removeAll(this, 1);
  delete Inner;
}

void FArchiveCachedReaderBase::SetCurrentBuffer(ReadBuffer* Buffer) {
  if (CurrentBuffer && CurrentBuffer != Buffer && !CurrentBuffer->InCache) delete CurrentBuffer;
  CurrentBuffer = Buffer;
}

void FArchiveCachedReaderBase::Serialize(void* V, INT Length) {
  if (Length == 0) return;
  BYTE* Dest = (BYTE*)V;
  const INT Pos = Inner->Tell();
  const INT Total = Inner->TotalSize();
  // A read outside the file is refused: nothing is transferred, and the caller
  // finds zeros and the error flag instead of bytes that are not in the file.
  if (Length < 0 || Pos < 0 || Total < 0 || Pos > Total || Length > Total - Pos) {
    ArIsError = 1;
    if (Length > 0) memset(Dest, 0, (size_t)Length);
    return;
  }
  if (LoadFromCurrentBuffer(Dest, Length)) return;
  if (LoadFromCache(Dest, Length)) return;
  LoadFromDisk(Dest, Length);
}

UBOOL FArchiveCachedReaderBase::LoadFromCurrentBuffer(BYTE* Buffer, INT Count) {
  const INT Pos = Inner->Tell();
  if (!CurrentBuffer || !CurrentBuffer->ContainsData(Pos, Count)) return 0;
  CurrentBuffer->LastUsed = NowSeconds();
  memcpy(Buffer, CurrentBuffer->Data + (Pos - CurrentBuffer->Offset), (size_t)Count);
  Inner->Seek(Pos + Count);
  return 1;
}

UBOOL FArchiveCachedReaderBase::LoadFromCache(BYTE* Buffer, INT Count) {
  const INT Pos = Inner->Tell();
  ReadBufferMatchFunctor Match(Pos, Count);
  ReadBuffer* Found = gpBufferCache->getMatchingItem(this, Match);
  if (!Found) return 0;
  Found->LastUsed = NowSeconds();
  memcpy(Buffer, Found->Data + (Pos - Found->Offset), (size_t)Count);
  Inner->Seek(Pos + Count);
  SetCurrentBuffer(Found);
  return 1;
}

UBOOL FArchiveCachedReaderBase::LoadFromDisk(BYTE* Buffer, INT Count) {
  const INT Pos = Inner->Tell();
  const INT Total = Inner->TotalSize();
  const INT Base = Pos & ~(INT)(ReadBuffer::BLOCK_SIZE - 1);
  INT Length = ReadBuffer::BLOCK_SIZE;
  if (Total - Base < ReadBuffer::BLOCK_SIZE) Length = RoundUp32(Total - Base);
  // A read that crosses the block's end stretches the block to cover it.
  if ((SQWORD)Pos + Count > (SQWORD)Base + ReadBuffer::BLOCK_SIZE)
    Length = RoundUp32(Length + (Pos + Count - Base - ReadBuffer::BLOCK_SIZE));

  ReadBuffer* Block = new ReadBuffer(Base, Length);
  UBOOL bFailed = Block->Data == nullptr;
  if (!bFailed) {
    // The inner reader's error flag is sticky: look at this transfer alone.
    const UBOOL bEarlierError = Inner->ArIsError;
    Inner->ArIsError = 0;
    Inner->Seek(Base);
    Inner->Serialize(Block->Data, Length);
    bFailed = Inner->ArIsError;
    Inner->ArIsError |= bEarlierError;
  }
  Inner->Seek(Pos + Count);
  if (bFailed) {
    // The device did not deliver: report it and keep nothing of the block.
    delete Block;
    ArIsError = 1;
    memset(Buffer, 0, (size_t)Count);
    return 1;
  }
  memcpy(Buffer, Block->Data + (Pos - Base), (size_t)Count);

  if (Length == ReadBuffer::BLOCK_SIZE) {
    UBOOL bEvicted = 0;
    FArchive* EvictedKey = nullptr;
    ReadBuffer* EvictedValue = nullptr;
    gpBufferCache->insert(this, Block, bEvicted, EvictedKey, EvictedValue);
    Block->InCache = 1;
    HasCached = 1;
    if (bEvicted) {
      FArchiveCachedReaderBase* Owner = static_cast<FArchiveCachedReaderBase*>(EvictedKey);
      if (Owner->CurrentBuffer == EvictedValue) Owner->CurrentBuffer = nullptr;
      delete EvictedValue;
    }
  } else if (Length > MAX_UNCACHED_BLOCK) {
    // A large read leaves the current buffer and the cache as they were.
    delete Block;
    Block = nullptr;
  }
  if (Block) SetCurrentBuffer(Block);
  return 1;
}

void FArchiveCachedReaderBase::ExpireAll() {
  if (!gpBufferCache) return;
  const INT Now = NowSeconds();
  gpBufferCache->expire([Now](FArchive* Key, ReadBuffer* Buffer) -> bool {
    if (Now - Buffer->LastUsed < EXPIRY_SECONDS) return false;
    FArchiveCachedReaderBase* Reader = static_cast<FArchiveCachedReaderBase*>(Key);
    if (Reader->CurrentBuffer == Buffer) Reader->CurrentBuffer = nullptr;
    delete Buffer;
    return true;
  });
}

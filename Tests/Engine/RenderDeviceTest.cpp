// The render device and interface on the null device, render resources and
// their flush on destruction, shader identifiers, the default streams, and
// the loadable render resources' stored forms.
#include <gtest/gtest.h>

#include <map>

#include "Core/Object/Class.h"
#include "Core/Object/Linker.h"
#include "Core/Object/ScriptLayout.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Render/DefaultStreams.h"
#include "Engine/Render/NullRenderDevice.h"
#include "Engine/Render/RenderResource.h"
#include "Engine/Render/ShaderIDs.h"
#include "Tests/Support/Engine/EngineTestFixture.h"
#include "Tests/Support/Engine/RecordingRenderInterface.h"
#include "Tools/ScriptKit/PackageBuilder.h"

// A viewport that records its resizes.
class UTestResizeViewport : public UViewport {
  DECLARE_CLASS(UTestResizeViewport, UViewport, CLASS_Transient, "EngineTest")

public:
  // Neither field is set in this class, and the test expects Resizes to be 1 after one call, so
  // both rely on the object starting out zeroed.
  DWORD LastBlitFlags;
  INT Resizes;
  // Each class in the chain runs this in its own destructor, because once this destructor has
  // finished, virtual calls no longer reach the overrides declared here.
  virtual ~UTestResizeViewport() { ConditionalDestroy(); }
  // The call is recorded and then passed on to the base class, so a test can check both the flags
  // that came in and the size the viewport really took.
  UBOOL ResizeViewport(DWORD BlitFlags, INT NewX, INT NewY, INT bSaveSize) override {
    LastBlitFlags = BlitFlags;
    Resizes++;
    return UViewport::ResizeViewport(BlitFlags, NewX, NewY, bSaveSize);
  }
};
IMPLEMENT_CLASS(UTestResizeViewport)
BEGIN_SCRIPT_LAYOUT(UTestResizeViewport)
  SCRIPT_NATIVE(Resizes)
END_SCRIPT_LAYOUT(UTestResizeViewport)

// A null device that caches streams by id and revision as a drawing device
// does, and records what it flushes.
class UTestCachingDevice : public UNullRenderDevice {
  DECLARE_CLASS(UTestCachingDevice, UNullRenderDevice, 0, "EngineTest")

public:
  virtual ~UTestCachingDevice() { ConditionalDestroy(); }
  // The three containers belong to the test body. It must set all three pointers before the first
  // Use or FlushResource, since neither checks them for null.
  std::map<DWORD, INT>* Cache;  // id -> uploaded revision
  std::vector<std::pair<DWORD, INT>>* Flushed;
  std::vector<DWORD>* Uploads;
  // The last id handed out. Use increments it before assigning, so an id is not given twice, even
  // after its entry has been flushed.
  DWORD NextId;

  // What a draw with Resource does to the cache.
  void Use(FRenderResource* Resource) {
    // A new id is needed in two cases: the resource has none yet, or it still holds one whose
    // entry FlushResource has erased.
    if (Resource->GetCacheID() == FRenderResource::NotCached || !Cache->count(Resource->GetCacheID())) {
      // The device is stored along with the id, which is how a dying resource finds its way back
      // to FlushResource. The new entry starts at revision 0, while a fresh resource reports 1, so
      // the first Use counts as out of date and uploads.
      Resource->SetCacheID(++NextId, this);
      (*Cache)[NextId] = 0;
    }
    INT& Uploaded = (*Cache)[Resource->GetCacheID()];
    // Any difference triggers an upload, not just a higher number. The reference points into the
    // map, so the assignment below updates the cached revision itself.
    if (Uploaded != Resource->GetRevision()) {
      Uploaded = Resource->GetRevision();
      Uploads->push_back(Resource->GetCacheID());
    }
  }
  // The flush is logged before the erase and whether or not the id is cached, so a repeated flush
  // shows up as a second entry in Flushed. Erasing an absent id does nothing.
  void FlushResource(DWORD CacheId, ECacheHint Hint) override {
    Flushed->push_back({CacheId, Hint});
    Cache->erase(CacheId);
  }
  // Looks up the id alone. The hint plays no part, because ids are unique across all kinds of
  // resource here.
  INT ResourceCached(DWORD CacheId, ECacheHint Hint) override { return Cache->count(CacheId) ? 1 : 0; }
};
IMPLEMENT_CLASS(UTestCachingDevice)
BEGIN_SCRIPT_LAYOUT(UTestCachingDevice)
  SCRIPT_NATIVE(NextId)
END_SCRIPT_LAYOUT(UTestCachingDevice)

namespace {

class RenderDeviceTest : public FEngineTest {};

// A stream of Size bytes.
class FBytesStream : public FVertexStream {
public:
  explicit FBytesStream(INT InSize) : Size(InSize) {}
  INT Size;
  INT GetStride() override { return 4; }
  INT GetSize() override { return Size; }
  INT GetComponents(FVertexComponent* Components) override { return 0; }
  // Dest must hold at least Size bytes. The nonzero fill lets a test tell from the last byte that
  // the whole buffer was written.
  void GetStreamData(void* Dest) override { memset(Dest, 0xAB, size_t(Size)); }
};

TEST_F(RenderDeviceTest, TheNullDeviceTakesEveryCallAndGrowsItsScratchForLargeStreams) {
  UNullRenderDevice* Device = (UNullRenderDevice*)Make(UNullRenderDevice::StaticClass());
  ASSERT_EQ(Device->Init(), 1);
  EXPECT_EQ(Device->Scratch.Num(), 65536);
  FRenderInterface* RI = Device->Lock(nullptr, nullptr, nullptr);
  ASSERT_EQ(RI, Device->GetRenderInterface());
  // One stream fits in the 65536 byte scratch and one does not. The large one grows it to exactly
  // 70000, and the small one sent afterwards shows that it does not shrink again.
  FBytesStream Small(1000), Large(70000);
  EXPECT_EQ(RI->SetDynamicStream(&Small), 0);
  EXPECT_EQ(Device->Scratch.Num(), 65536);
  EXPECT_EQ(RI->SetDynamicStream(&Large), 0);
  EXPECT_EQ(Device->Scratch.Num(), 70000);
  // Index 69999 is the last byte of the grown buffer, so finding the fill there means the data was
  // fetched after the growth and in full.
  EXPECT_EQ(Device->Scratch(69999), 0xAB);
  EXPECT_EQ(RI->SetDynamicStream(&Small), 0);
  EXPECT_EQ(Device->Scratch.Num(), 70000);
  EXPECT_EQ(RI->SetRenderTarget(nullptr), 1);
  for (INT Format = 0; Format < 32; Format++)
    EXPECT_EQ(Device->SupportsTextureFormat(ETextureFormat(Format)), 1);
  EXPECT_EQ(Device->ResourceCached(7, CH_VertexStream), 0);
  // Default capabilities, counted from the first.
  const INT Defaults[8] = {0, 0, 1, 65535, 65535, 0, 1, 0};
  // The device and its interface must both report these eight values, read through the Caps array
  // by position. Reordering the capability fields would therefore break this check.
  for (FRenderCaps* Caps : {Device->GetRenderCaps(), RI->GetRenderCaps()})
    for (INT i = 0; i < 8; i++)
      EXPECT_EQ(Caps->Caps[i], Defaults[i]);
  // The values are equal but the addresses differ: each side keeps its own block, so a change to
  // one does not show in the other.
  EXPECT_NE(Device->GetRenderCaps(), RI->GetRenderCaps());
  Device->Unlock(RI);
}

TEST_F(RenderDeviceTest, SetResResizesTheViewportWithBlitFlags16) {
  UNullRenderDevice* Device = (UNullRenderDevice*)Make(UNullRenderDevice::StaticClass());
  UTestResizeViewport* Viewport = (UTestResizeViewport*)Make(UTestResizeViewport::StaticClass());
  // Width and height differ, so swapping them on the way to the viewport would fail the size
  // checks below.
  EXPECT_EQ(Device->SetRes(Viewport, 320, 240, 0, 0, 1), 1);
  EXPECT_EQ(Viewport->Resizes, 1);
  EXPECT_EQ(Viewport->LastBlitFlags, 16u);
  EXPECT_EQ(Viewport->SizeX, 320);
  EXPECT_EQ(Viewport->SizeY, 240);
}

TEST_F(RenderDeviceTest, AViewportLocksThroughItsDeviceAndCountsTheFrame) {
  UViewport* Viewport = (UViewport*)Make(UViewport::StaticClass());
  EXPECT_FALSE(Viewport->Lock()) << "no device: nothing to draw with";
  UNullRenderDevice* Device = (UNullRenderDevice*)Make(UNullRenderDevice::StaticClass());
  Viewport->RenderDevice = Device;
  // Read after the refused lock, so the increase of one checked below belongs to the successful
  // lock alone.
  const INT Frames = Viewport->FrameCount;
  BYTE Hits[4];
  INT HitSize = 4;
  // The hit buffer and its size go in together, and HitTestActive is expected to be on after a
  // lock that was given them.
  ASSERT_TRUE(Viewport->Lock(Hits, &HitSize));
  EXPECT_EQ(Viewport->RenderInterface, Device->GetRenderInterface());
  EXPECT_EQ(Viewport->FrameCount, Frames + 1);
  EXPECT_TRUE(Viewport->HitTestActive);
  // Unlocking clears RenderInterface, so everything that reads the interface has to be checked
  // before this call.
  Viewport->Unlock();
  EXPECT_EQ(Viewport->RenderInterface, nullptr);
}

// Follows resources through the caching device: Use hands out ids and logs uploads, and the
// resources' destructors lead back to FlushResource. The inner blocks end each stream's life at a
// chosen point, so that the log can be read straight afterwards.
TEST_F(RenderDeviceTest, ResourcesAreCachedByIdAndRevisionAndFlushedByKindWhenTheyDie) {
  std::map<DWORD, INT> Cache;
  std::vector<std::pair<DWORD, INT>> Flushed;
  std::vector<DWORD> Uploads;
  UTestCachingDevice* Device = (UTestCachingDevice*)Make(UTestCachingDevice::StaticClass());
  Device->Cache = &Cache;
  Device->Flushed = &Flushed;
  Device->Uploads = &Uploads;
  {
    FBytesStream Never(16);
    EXPECT_EQ(Never.GetCacheID(), FRenderResource::NotCached);
    EXPECT_EQ(Never.GetRevision(), 1);
  }
  EXPECT_TRUE(Flushed.empty()) << "a resource never drawn dies without a device call";

  {
    FBytesStream Stream(16);
    Device->Use(&Stream);
    const DWORD Id = Stream.GetCacheID();
    // The first Use uploaded revision 1 over the initial 0. This one finds 1 against 1 and uploads
    // nothing, so Uploads still holds a single entry until IncRevision makes the numbers differ.
    Device->Use(&Stream);
    EXPECT_EQ(Uploads, std::vector<DWORD>{Id});
    Stream.IncRevision();
    Device->Use(&Stream);
    EXPECT_EQ(Uploads, (std::vector<DWORD>{Id, Id})) << "uploaded again under the same id";
    EXPECT_EQ(Stream.GetCacheID(), Id);
  }
  ASSERT_EQ(Flushed.size(), 1u);
  EXPECT_EQ(Flushed[0].second, CH_VertexStream);

  // Holds a factory instead of an object, so that each case is built, used and deleted inside the
  // loop and its flush falls into its own round.
  struct FKindCase {
    std::function<FRenderResource*()> Make;
    INT Hint;
  };
  class FTestIndexBuffer : public FIndexBuffer {
  public:
    // The sizes do not matter to the test, since Use looks only at the id and the revision. The
    // overrides are there so the class can be instantiated.
    INT GetSize() override { return 0; }
    void GetContents(void*) override {}
    INT GetIndexSize() override { return 2; }
  };
  class FTestDisplayList : public FDisplayList {};
  // Both FShader cases pass RRT_VertexShader, yet expect different hints: the hint follows
  // whichever shader pointer is set, not the type argument. The value 8 is merely a non-null
  // pointer with no object behind it, so neither construction nor destruction may dereference it.
  const FKindCase Kinds[] = {
      {[] { return new FTestIndexBuffer(); }, CH_IndexBuffer},
      {[] { return new FTestDisplayList(); }, CH_DisplayList},
      {[] { return new FVertexShader(nullptr, 0); }, CH_PixelShader},
      {[] { return new FShader(RRT_VertexShader, (UZulVertexShader*)8, nullptr); }, CH_VertexShader},
      {[] { return new FShader(RRT_VertexShader, nullptr, (UZulPixelShader*)8); }, CH_PixelShader},
  };
  for (const FKindCase& K : Kinds) {
    // Cleared each round, so that the size of 1 below counts the flushes of this kind alone.
    Flushed.clear();
    FRenderResource* Resource = K.Make();
    Device->Use(Resource);
    // The delete goes through the base pointer and relies on a virtual destructor to reach the
    // right kind.
    delete Resource;
    ASSERT_EQ(Flushed.size(), 1u);
    EXPECT_EQ(Flushed[0].second, K.Hint);
  }
  // A copy the device dropped already is not flushed again.
  Flushed.clear();
  {
    // The direct flush logs one entry, and setting NotCached then tells the stream that it has no
    // copy left. Without that reset its destructor would flush the stale id and the count below
    // would be 2.
    FBytesStream Stream(4);
    Device->Use(&Stream);
    Device->FlushResource(Stream.GetCacheID(), CH_VertexStream);
    Stream.SetCacheID(FRenderResource::NotCached, nullptr);
  }
  EXPECT_EQ(Flushed.size(), 1u);
}

TEST(ShaderIDs, OneSortedTableGivesEachNameItsPosition) {
  struct FCase {
    const char* Name;
    INT Id;
  };
  // Positions follow plain byte order: DefaultMasked comes before Default_p0 because 'M' sorts
  // before '_' in ASCII. Id 0 means no match, and the last three cases show that a change of case,
  // a mere prefix and an unknown name all miss.
  const FCase Cases[] = {
      {"", 0},
      {"BSP_Fullbright_p0", 1},
      {"PRJ_BSP_DefaultMasked_p0", 9},
      {"PRJ_BSP_Default_p0", 10},
      {"SKL_Basic_p0", 72},
      {"SKL_Basic_p0_l2", 74},
      {"STM_NeedsShader_p0", 203},
      {"TER_Wireframe_p0", 236},
      {"bsp_fullbright_p0", 0},
      {"BSP_Fullbright_p", 0},
      {"ZZZ", 0},
  };
  for (const FCase& C : Cases)
    EXPECT_EQ(GetShaderIDFromName(FString(C.Name)), C.Id) << C.Name;
  // Ids run from 1 up to and including NUM_SHADER_IDS. Each name must map back to its own id, and
  // each must sort strictly after the one before, which also rules out duplicates. Id 1 has no
  // predecessor to compare with.
  for (INT Id = 1; Id <= NUM_SHADER_IDS; Id++) {
    EXPECT_EQ(GetShaderIDFromName(FString(GetShaderNameFromID(Id))), Id);
    if (Id > 1) {
      EXPECT_LT(strcmp(GetShaderNameFromID(Id - 1), GetShaderNameFromID(Id)), 0);
    }
  }
  // Shader instances take their ids from their shader objects' names
  // (ShaderMaterialTest).
}

TEST(DefaultStreams, StridelessStreamsServeEveryVertexWithOneValue) {
  // The streams are globals that exist only between this call and FreeStreamGlobals, so every
  // check on them must sit between the two.
  AllocStreamGlobals();
  ASSERT_NE(GStridelessNormalStream, nullptr);
  // With a stride of 0 the read position does not advance from vertex to vertex, so one element
  // serves them all. Its size is one vector of three 4-byte floats, 12 bytes.
  EXPECT_EQ(GStridelessNormalStream->GetStride(), 0);
  EXPECT_EQ(GStridelessNormalStream->GetSize(), 12);
  EXPECT_EQ(GStridelessNormalStream->NumVerts(), 1);
  EXPECT_EQ(GStridelessNormalStream->GetRevision(), 2);
  GStridelessNormalStream->Empty();
  FDefaultVertexNormal Value;
  GStridelessNormalStream->GetStreamData(&Value);
  EXPECT_EQ(Value.Normal, FVector(0.f, 0.f, 1.f)) << "emptying keeps the value";
  // Each of the four streams describes one component of two floats, numbered upwards from
  // FVF_TexCoord0, so those enumerators must stay consecutive.
  for (INT i = 0; i < 4; i++) {
    FVertexComponent Component;
    ASSERT_EQ(GStridelessTexcoordStreams[i]->GetComponents(&Component), 1);
    EXPECT_EQ(Component.Type, CT_Float2);
    EXPECT_EQ(Component.Function, FVF_TexCoord0 + i);
  }
  FVertexComponent Component;
  GStridelessPositionStream->GetComponents(&Component);
  EXPECT_EQ(Component.Function, FVF_Diffuse);
  FColor Diffuse;
  GStridelessDiffuseStream->GetStreamData(&Diffuse);
  EXPECT_EQ(Diffuse, FColor(0, 0, 0, 255));
  FreeStreamGlobals();
  EXPECT_EQ(GStridelessNormalStream, nullptr);
  EXPECT_EQ(GStridelessTexcoordStreams[3], nullptr);
  // The first call left the pointers null, and a second call must accept that.
  FreeStreamGlobals();  // nothing left to delete
}

// The parameter goes to the package builder and decides the stored layout: below 9, each resource
// begins with one extra integer.
class RenderResourceLoadTest : public FEngineTest, public testing::WithParamInterface<INT> {};

TEST_P(RenderResourceLoadTest, AColourStreamLoadsItsBytesTurnedAndOldPackagesDropAWord) {
  constexpr DWORD Flags = 0x00070004 | 0x00080000;
  FPackageBuilder P(GetParam());
  const FPackageRef Engine = P.Import("Core", "Package", FPackageRef(), "Engine");
  const FPackageRef ColorClass = P.Import("Core", "Class", Engine, "VertexStreamCOLOR");
  const FPackageRef IndexClass = P.Import("Core", "Class", Engine, "IndexBuffer");
  FPackageData D = P.Data();
  D.EndProperties();
  // If the loader failed to skip this integer, every later field would be read four bytes early
  // and ItemSize would be the first check to fail.
  if (GetParam() < 9)
    D.Int(0x5EED);
  // The fields in stored order: the item size 4, a zero, the stream type 2, the element count 2,
  // then two colours of four bytes each.
  D.Int(4).Dword(0).Dword(2).Index(2).Byte(10).Byte(20).Byte(30).Byte(40).Byte(1).Byte(2).Byte(3).Byte(4);
  P.Export(ColorClass, FPackageRef(), FPackageRef(), "Colors", Flags, D.GetBytes());
  FPackageData I = P.Data();
  I.EndProperties();
  if (GetParam() < 9)
    I.Int(0x5EED);
  // A count of 3 followed by 16-bit indices. The value 65535 shows that they are read as unsigned;
  // a signed read would give -1.
  I.Index(3).Word(7).Word(8).Word(65535);
  P.Export(IndexClass, FPackageRef(), FPackageRef(), "Indices", Flags, I.GetBytes());
  // The parameter is part of the name, so each run loads its own package, not one an earlier run
  // left behind.
  const std::string Name = "Resources" + std::to_string(GetParam());
  const std::vector<BYTE> File = P.Write();
  Disc.SetFile("../Maps/" + Name + ".zulmap", std::string(File.begin(), File.end()));

  UVertexStreamCOLOR* Colors = (UVertexStreamCOLOR*)UObject::StaticLoadObject(
      UVertexStreamCOLOR::StaticClass(), nullptr, (Name + ".Colors").c_str(), nullptr, LOAD_None, nullptr);
  ASSERT_NE(Colors, nullptr) << Warn.All();
  EXPECT_EQ(Colors->ItemSize, 4);
  EXPECT_EQ(Colors->StreamType, 2u);
  ASSERT_EQ(Colors->Data.Num(), 2);
  // The stored bytes 10, 20, 30, 40 come back with the last one moved to the front and the others
  // shifted up by one place.
  const BYTE Expected[4] = {40, 10, 20, 30};
  EXPECT_EQ(memcmp(Colors->Data(0).Bytes, Expected, 4), 0);
  EXPECT_EQ(Colors->GetDataSize(), 8);
  UIndexBuffer* Indices = (UIndexBuffer*)UObject::StaticLoadObject(UIndexBuffer::StaticClass(), nullptr,
                                                                   (Name + ".Indices").c_str(), nullptr, LOAD_None,
                                                                   nullptr);
  ASSERT_NE(Indices, nullptr) << Warn.All();
  ASSERT_EQ(Indices->Indices.Num(), 3);
  EXPECT_EQ(Indices->Indices(2), 65535);
}
// The value 8 takes the path with the extra integer and 41 the one without it.
INSTANTIATE_TEST_SUITE_P(Licensees, RenderResourceLoadTest, testing::Values(8, 41));

TEST_F(RenderDeviceTest, ADamagedResourceIsRefusedNamingTheFile) {
  constexpr DWORD Flags = 0x00070004 | 0x00080000;
  FPackageBuilder P;
  const FPackageRef Engine = P.Import("Core", "Package", FPackageRef(), "Engine");
  const FPackageRef SkinClass = P.Import("Core", "Class", Engine, "SkinVertexBuffer");
  FPackageData D = P.Data();
  D.EndProperties();
  D.Index(1000).Int(1);  // a thousand 64-byte vertices in four bytes
  P.Export(SkinClass, FPackageRef(), FPackageRef(), "Skin", Flags, D.GetBytes());
  const std::vector<BYTE> File = P.Write();
  Disc.SetFile("../Maps/BadSkin.zulmap", std::string(File.begin(), File.end()));
  // The claimed vertices would need 64000 bytes. The load must answer null, not read past the end
  // of the data.
  EXPECT_EQ(UObject::StaticLoadObject(USkinVertexBuffer::StaticClass(), nullptr, "BadSkin.Skin", nullptr, LOAD_None,
                                      nullptr),
            nullptr);
  // Looks for the package name anywhere in the warnings, so their wording may change as long as
  // the file is named.
  EXPECT_NE(Warn.All().find("BadSkin"), std::string::npos) << Warn.All();
}

// Two pushes and one pop leave a depth of 1, and the next pop brings it to 0, the only balanced
// state. One more pop must count as unbalanced too, so popping too often is caught as well as
// popping too rarely.
TEST(RecordingRenderInterface, ChecksThatStatePushesAndPopsBalance) {
  FRecordingRenderInterface RI;
  RI.PushState();
  RI.PushState();
  RI.PopState();
  EXPECT_FALSE(RI.Balanced());
  RI.PopState();
  EXPECT_TRUE(RI.Balanced());
  RI.PopState();
  EXPECT_FALSE(RI.Balanced());
}

}  // namespace

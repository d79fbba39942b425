// The 3D model file (".dx": the vehicle models of the "cars" folder, each
// map's "b3d.dx" landmark models). ReadModelFile reads the file's directory
// into model objects whose parts (ModelPart) keep only where their data lies;
// a part reads its geometry and PNG texture from the file when first drawn
// and can be unloaded again. A process-wide count of loaded part bytes, kept
// under the model lock (ModelLoader.modelsLock), lets the model set unload
// models that were not drawn for a while.
//
// Layout, integers little-endian:
//   header at 0: uint16 magic 0x5844 ("DX"), 2 bytes not read, uint32 offset
//     of the first object record (0: none).
//   object record: uint32 offset of the next record (0 ends the list), 16
//     floats of the transform column by column, int32 x and int32 z in
//     hundredths, uint16 part count, uint8 kind, then the part records.
//   part record: uint16 V, uint16 T, uint16 F, uint32 material offset, two
//     corners of three floats (a, b, c), V vertices of three floats, T pairs
//     of int16 texture coordinates in 1/1024, V uint16 not read, F faces of
//     three corners {uint16 vertex index, uint16 texture-coordinate index}.
//     The next part record follows the faces.
//   material block: two uint32 not read, uint32 texture offset N; at N a
//     uint32 byte size, then that many bytes of a PNG image.
// The file's second and third axes are exchanged on reading: (a, b, c) is
// (x, z, y), and so are the second and third element of each transform row,
// so that the transform still acts on the file's own axes.
//
// The reader refuses (false, no objects) a file that cannot be opened, a
// wrong magic, and a damaged directory: an object chain that leaves the file
// or returns to a record already read, a part record, material block or
// texture outside the file, a transform entry or box corner that is not a
// number within +-1e9. A part whose face names a vertex or texture
// coordinate beyond its counts, whose vertex lies beyond +-1e9, or whose
// texture does not decode, stays unloaded and draws nothing; what it read is
// freed at once.
//
// Loading happens on the drawing thread; the byte count and the loaded
// flags are guarded by the model lock.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "graphics/Mesh3D.h"
#include "graphics/RasterTarget.h"

inline constexpr uint16_t kModelFileMagic = 0x5844;

// Where one part's data lies in its model file.
struct ModelPartLayout {
    int32_t vertexCount = 0;
    int32_t texCoordCount = 0;
    int32_t faceCount = 0;
    uint32_t vertexOffset = 0;    // V x 12 bytes
    uint32_t texCoordOffset = 0;  // T x 4 bytes
    uint32_t faceOffset = 0;      // F x 12 bytes
    uint32_t textureOffset = 0;   // the PNG bytes (N + 4)
    uint32_t textureSize = 0;
    MeshBounds bounds{};
};

class ModelPart : public Mesh3DBase {
public:
    ModelPart(std::string fileName, const ModelPartLayout& layout);
    ~ModelPart() override { Unload(); }

    // Both load the part first when it is not loaded, and answer the arrays
    // and stream even when loading failed (empty then: nothing is drawn).
    const MeshArrays* GetArrays() override;
    VertexStream* GetStream() override;
    int32_t GetFaceCount() const override { return layout_.faceCount; }
    const MeshBounds* GetBounds() const override { return &layout_.bounds; }
    bool IsLoaded() const override;
    void Release() override { Unload(); }
    int32_t GetLoadedBytes() const override;

    // 0 when loaded (or loaded already); -1 when the file cannot be read,
    // an index is out of range or the texture does not decode: the part
    // stays unloaded and holds nothing.
    int Load();
    // Frees the data and takes its bytes off LoadedModelBytes (never below
    // 0); nothing when not loaded.
    void Unload();

    const ModelPartLayout& Layout() const { return layout_; }
    const std::string& FileName() const { return fileName_; }

private:
    // The single texture of every face.
    class PartStream : public VertexStream {
    public:
        const RasterTarget* texture = nullptr;
        const RasterTarget* FaceTexture() const override { return texture; }
    };

    void FreeData();

    std::string fileName_;
    ModelPartLayout layout_;
    MeshArrays arrays_;
    PartStream stream_;
    std::vector<MeshPosition> vertices_;
    std::vector<MeshTexCoord> texCoords_;
    std::vector<int32_t> vertexIndices_;
    std::vector<int32_t> texCoordIndices_;
    std::unique_ptr<uint32_t[]> texels_;
    std::unique_ptr<RasterTarget> texture_;
    bool loaded_ = false;
    int32_t loadedBytes_ = 0;
};

// Appends the objects of the model file at the device path `fileName` to
// out and answers true; false with nothing appended when the file cannot be
// opened, has another magic or a damaged directory.
bool ReadModelFile(const std::string& fileName, std::vector<std::unique_ptr<ModelObject>>& out);

// The loaded bytes of all parts, read under the model lock.
int32_t LoadedModelBytes();
// Sets the count, for tests of the model set's budget.
void SetLoadedModelBytesForTests(int32_t bytes);

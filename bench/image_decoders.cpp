// Decoding a 2048 x 1536 photograph, JPEG and PNG (RGBA, RGB, and cut to 256
// colours as a palette), through the program's decoders (FileStream, our
// libjpeg source manager, our libpng read function) against the libraries reading the same files themselves (stdio source,
// png_init_io) into the same RGBA pixels; and the step-wise thumbnail decode
// of the JPEG into 320 x 240 against the whole decode, in time and in peak
// resident memory (measured once each in a fresh child process). Every pair
// is checked for equal answers first. The ratios are printed at the end.
#include <benchmark/benchmark.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

// jpeglib.h needs FILE and size_t declared before it.
// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on

#include <csetjmp>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "base/MemBlock.h"
#include "bench/BenchDeviceRoot.h"
#include "graphics/Bitmap.h"
#include "graphics/ImageDecoders.h"
#include "graphics/ScaledImage.h"
#include "tools/ImageFixtureWriters.h"

namespace {

constexpr int32_t kWidth = 2048;
constexpr int32_t kHeight = 1536;

// The test picture with a little noise, so that the JPEG has detail to code.
std::vector<uint32_t> Photo() {
    std::vector<uint32_t> pixels = MakeTestPicture(kWidth, kHeight);
    uint32_t seed = 7;
    for (uint32_t& p : pixels) {
        seed = seed * 1103515245u + 12345u;
        p ^= (seed >> 16) & 0x070707u;
    }
    return pixels;
}

// The photograph cut to 256 colours (3 bits of red and green, 2 of blue).
std::vector<uint32_t> Posterised(std::vector<uint32_t> pixels) {
    for (uint32_t& p : pixels) p &= 0xFFC0E0E0u;
    return pixels;
}

struct Fixture {
    BenchDeviceRoot root;
    std::string jpegHost, pngHost, rgbHost, paletteHost;

    Fixture() {
        const std::vector<uint32_t> photo = Photo();
        jpegHost = root.Host() + "/photo.jpg";
        pngHost = root.Host() + "/photo.png";
        rgbHost = root.Host() + "/rgb.png";
        paletteHost = root.Host() + "/palette.png";
        Save(jpegHost, EncodeJpeg(photo, kWidth, kHeight));
        Save(pngHost, EncodeRgbaPng(photo, kWidth, kHeight));
        // The same photograph stored compactly: opaque, so RGB; and the
        // posterised one as a palette, as the kit stores its splash.
        Save(rgbHost, EncodeCompactPng(photo, kWidth, kHeight));
        Save(paletteHost, EncodeCompactPng(Posterised(photo), kWidth, kHeight));
    }
    static void Save(const std::string& path, const std::vector<uint8_t>& bytes) {
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
};

Fixture& Shared() {
    static Fixture fixture;
    return fixture;
}

std::vector<uint32_t> PixelsOf(const BitmapHandle& handle) {
    const Bitmap* b = handle.Get();
    if (b == nullptr) return {};
    const auto* p = static_cast<const uint32_t*>(b->pixels.data);
    return std::vector<uint32_t>(p, p + size_t(b->width) * size_t(b->height));
}

struct JpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// The peers decode into a block from the same allocator as the program's
// bitmaps, so that the pair differs only in how the file is read.
struct Decoded {
    MemBlock block;
    int32_t width = 0;
    int32_t height = 0;

    std::vector<uint32_t> Pixels() const {
        const auto* p = static_cast<const uint32_t*>(block.data);
        return p == nullptr ? std::vector<uint32_t>()
                            : std::vector<uint32_t>(p, p + size_t(width) * size_t(height));
    }
};

// libjpeg's own file reading, pixels converted as the program does.
bool LibjpegDecodeFile(FILE* file, jpeg_decompress_struct& cinfo, JpegErrors& errors,
                       Decoded& out) {
    if (setjmp(errors.jump)) return false;
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, file);
    jpeg_read_header(&cinfo, TRUE);
    jpeg_start_decompress(&cinfo);
    out.width = int32_t(cinfo.output_width);
    out.height = int32_t(cinfo.output_height);
    if (!AllocatePixels(out.block, out.width, out.height)) return false;
    JSAMPARRAY row = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                                cinfo.output_width * 3, 1);
    auto* pixels = static_cast<uint32_t*>(out.block.data);
    while (cinfo.output_scanline < cinfo.output_height) {
        uint32_t* dst = pixels + size_t(cinfo.output_scanline) * cinfo.output_width;
        jpeg_read_scanlines(&cinfo, row, 1);
        const JSAMPLE* in = row[0];
        for (JDIMENSION x = 0; x < cinfo.output_width; ++x, in += 3) {
            dst[x] = in[0] | in[1] << 8 | in[2] << 16 | 0xFF000000u;
        }
    }
    jpeg_finish_decompress(&cinfo);
    return true;
}

void LibjpegDecode(const std::string& host, Decoded& out) {
    FILE* file = std::fopen(host.c_str(), "rb");
    if (file == nullptr) return;
    jpeg_decompress_struct cinfo{};
    JpegErrors errors{};
    cinfo.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = [](j_common_ptr c) {
        std::longjmp(reinterpret_cast<JpegErrors*>(c->err)->jump, 1);
    };
    if (!LibjpegDecodeFile(file, cinfo, errors, out)) out.block.Release();
    jpeg_destroy_decompress(&cinfo);
    std::fclose(file);
}

// libpng's own file reading with the same transformations.
bool LibpngDecodeFile(FILE* file, png_structp png, png_infop info, Decoded& out,
                      std::vector<png_bytep>& rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, file);
    png_read_info(png, info);
    out.width = int32_t(png_get_image_width(png, info));
    out.height = int32_t(png_get_image_height(png, info));
    png_set_strip_16(png);
    png_set_expand(png);
    png_set_gray_to_rgb(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (!AllocatePixels(out.block, out.width, out.height)) return false;
    rows.resize(size_t(out.height));
    for (int32_t y = 0; y < out.height; ++y) {
        rows[size_t(y)] = static_cast<png_bytep>(out.block.data) + size_t(y) * out.width * 4;
    }
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    return true;
}

void LibpngDecode(const std::string& host, Decoded& out) {
    FILE* file = std::fopen(host.c_str(), "rb");
    if (file == nullptr) return;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<png_bytep> rows;
    if (!LibpngDecodeFile(file, png, info, out, rows)) out.block.Release();
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
}

BitmapHandle OurDecode(const char* path) {
    BitmapHandle out;
    LoadBitmapFile(out, path, nullptr);
    return out;
}

BitmapHandle Thumbnail() {
    ImageEntry entry;
    entry.targetWidth = 320;
    entry.targetHeight = 240;
    LoadScaledImage("\\photo.jpg", entry, 0);
    return std::move(entry.result);
}

// Peak resident memory that work adds, in MB, measured in a child process:
// the peak is reset to what is resident before the work starts.
template <typename Work>
double PeakMegabytes(Work work) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return -1;
    const pid_t child = fork();
    if (child == 0) {
        const auto read = [](const char* field) {
            std::ifstream status("/proc/self/status");
            std::string line;
            while (std::getline(status, line)) {
                if (line.rfind(field, 0) == 0) return std::stod(line.substr(std::strlen(field)));
            }
            return -1.0;
        };
        std::ofstream("/proc/self/clear_refs") << "5";
        const double before = read("VmRSS:");
        work();
        const double peak = (read("VmHWM:") - before) / 1024.0;
        if (write(pipeFds[1], &peak, sizeof peak) != sizeof peak) _exit(1);
        _exit(0);
    }
    double peak = -1;
    if (read(pipeFds[0], &peak, sizeof peak) != sizeof peak) peak = -1;
    waitpid(child, nullptr, 0);
    close(pipeFds[0]);
    close(pipeFds[1]);
    return peak;
}

void BM_OurJpeg(benchmark::State& state) {
    Fixture& f = Shared();
    Decoded peer;
    LibjpegDecode(f.jpegHost, peer);
    if (peer.block.IsEmpty() || PixelsOf(OurDecode("\\photo.jpg")) != peer.Pixels()) {
        state.SkipWithError("our JPEG pixels differ from libjpeg's");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(OurDecode("\\photo.jpg").Get());
    state.counters["peak_MB"] = PeakMegabytes([] { OurDecode("\\photo.jpg"); });
}

void BM_LibjpegStdio(benchmark::State& state) {
    Fixture& f = Shared();
    for (auto _ : state) {
        Decoded peer;
        LibjpegDecode(f.jpegHost, peer);
        benchmark::DoNotOptimize(peer.block.data);
    }
}

// Our decode of the device file against libpng's own of the same host file.
void OurPng(benchmark::State& state, const char* device, const std::string& host) {
    Decoded peer;
    LibpngDecode(host, peer);
    if (peer.block.IsEmpty() || PixelsOf(OurDecode(device)) != peer.Pixels()) {
        state.SkipWithError("our PNG pixels differ from libpng's");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(OurDecode(device).Get());
}

void LibpngStdio(benchmark::State& state, const std::string& host) {
    for (auto _ : state) {
        Decoded peer;
        LibpngDecode(host, peer);
        benchmark::DoNotOptimize(peer.block.data);
    }
}

void BM_OurPng(benchmark::State& state) { OurPng(state, "\\photo.png", Shared().pngHost); }
void BM_LibpngStdio(benchmark::State& state) { LibpngStdio(state, Shared().pngHost); }
void BM_OurRgbPng(benchmark::State& state) { OurPng(state, "\\rgb.png", Shared().rgbHost); }
void BM_LibpngRgbStdio(benchmark::State& state) { LibpngStdio(state, Shared().rgbHost); }
void BM_OurPalettePng(benchmark::State& state) {
    OurPng(state, "\\palette.png", Shared().paletteHost);
}
void BM_LibpngPaletteStdio(benchmark::State& state) { LibpngStdio(state, Shared().paletteHost); }

void BM_ScaledJpeg(benchmark::State& state) {
    Shared();
    // The same answer as the whole decode reduced: 512 x 384.
    const BitmapHandle thumbnail = Thumbnail();
    if (thumbnail.IsEmpty() || thumbnail.Get()->width != 512 || thumbnail.Get()->height != 384) {
        state.SkipWithError("thumbnail is not 512 x 384");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(Thumbnail().Get());
    state.counters["peak_MB"] = PeakMegabytes([] { Thumbnail(); });
}

BENCHMARK(BM_OurJpeg)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->MinTime(2.0);
BENCHMARK(BM_LibjpegStdio)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->MinTime(2.0);
BENCHMARK(BM_OurPng)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->MinTime(2.0);
BENCHMARK(BM_LibpngStdio)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->MinTime(2.0);
BENCHMARK(BM_OurRgbPng)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->MinTime(2.0);
BENCHMARK(BM_LibpngRgbStdio)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->MinTime(2.0);
BENCHMARK(BM_OurPalettePng)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->MinTime(2.0);
BENCHMARK(BM_LibpngPaletteStdio)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->MinTime(2.0);
BENCHMARK(BM_ScaledJpeg)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->MinTime(2.0);

// Keeps each run's time per iteration and peak memory for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred || run.iterations == 0) continue;
            // With repetitions, the median stands for the benchmark.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
            // Processor time: the machine may be shared while this runs.
            seconds[run.run_name.function_name] = run.cpu_accumulated_time / double(run.iterations);
            const auto peak = run.counters.find("peak_MB");
            if (peak != run.counters.end()) peaks[run.run_name.function_name] = peak->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void PrintRatio(const char* what, const std::string& ours, const std::string& peer) const {
        const auto a = seconds.find(ours), b = seconds.find(peer);
        if (a == seconds.end() || b == seconds.end()) return;
        std::printf("%-36s %.3f\n", what, a->second / b->second);
    }
    std::map<std::string, double> seconds;
    std::map<std::string, double> peaks;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("JPEG time ours / libjpeg stdio:", "BM_OurJpeg", "BM_LibjpegStdio");
    reporter.PrintRatio("PNG time ours / libpng stdio:", "BM_OurPng", "BM_LibpngStdio");
    reporter.PrintRatio("RGB PNG time ours / libpng stdio:", "BM_OurRgbPng", "BM_LibpngRgbStdio");
    reporter.PrintRatio("Palette PNG time ours / libpng stdio:", "BM_OurPalettePng",
                        "BM_LibpngPaletteStdio");
    reporter.PrintRatio("Palette PNG time / RGBA PNG, ours:", "BM_OurPalettePng", "BM_OurPng");
    reporter.PrintRatio("JPEG time thumbnail / whole:", "BM_ScaledJpeg", "BM_OurJpeg");
    const auto whole = reporter.peaks.find("BM_OurJpeg");
    const auto thumb = reporter.peaks.find("BM_ScaledJpeg");
    if (whole != reporter.peaks.end() && thumb != reporter.peaks.end()) {
        std::printf("%-36s %.1f MB / %.1f MB\n",
                    "JPEG peak memory thumbnail / whole:", thumb->second, whole->second);
    }
    benchmark::Shutdown();
    return 0;
}

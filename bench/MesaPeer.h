// Mesa's off-screen software renderer as the peer of the 3D rasteriser's
// benchmark: the same camera-space triangles drawn with a depth test through
// OpenGL 1.x vertex arrays into a 640 x 480 RGBA buffer. Mesa picks its
// gallium driver (softpipe or llvmpipe) once per process from GALLIUM_DRIVER,
// so every run happens in a child process of its own that reports back the
// time per frame and which pixels it covered. llvmpipe runs single-threaded
// (LP_NUM_THREADS=0), like the rasteriser.
#pragma once

#include <GL/gl.h>
#include <GL/osmesa.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "graphics/MeshArrays.h"

struct MesaTriangles {
    const MeshPosition* positions = nullptr;  // 3 per triangle; camera space, z ahead
    const MeshTexCoord* texCoords = nullptr;  // 3 per triangle, or null for flat
    const uint32_t* colours = nullptr;  // 0x00RRGGBB per triangle
    const uint32_t* texels = nullptr;   // 0xAARRGGBB, side x side
    int side = 0;
    int triangles = 0;
    int width = 0, height = 0;
    float focal = 0, nearZ = 1, farZ = 1500;
};

struct MesaResult {
    bool ok = false;
    double secondsPerFrame = 0;  // processor time of the drawing thread
    std::vector<uint8_t> covered;  // one byte per pixel, top row first
};

namespace mesa_peer {

inline bool WriteAll(int fd, const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = write(fd, p, size);
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

inline bool ReadAll(int fd, void* data, size_t size) {
    auto* p = static_cast<uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = read(fd, p, size);
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// The child's whole work; answers its exit status.
inline int DrawInChild(const char* driver, const MesaTriangles& t, int fd) {
    setenv("GALLIUM_DRIVER", driver, 1);
    setenv("LP_NUM_THREADS", "0", 1);
    OSMesaContext context = OSMesaCreateContextExt(OSMESA_RGBA, 24, 0, 0, nullptr);
    if (context == nullptr) return 1;
    std::vector<uint32_t> buffer(static_cast<size_t>(t.width) * t.height);
    if (!OSMesaMakeCurrent(context, buffer.data(), GL_UNSIGNED_BYTE, t.width, t.height)) return 1;
    OSMesaPixelStore(OSMESA_Y_UP, 0);

    // OpenGL looks down -z with y up: the camera's z ahead becomes -z, and
    // the frustum reproduces x = focal * x / z about the picture's centre.
    const size_t vertices = static_cast<size_t>(t.triangles) * 3;
    std::vector<float> xyz(vertices * 3);
    std::vector<uint8_t> rgba(vertices * 4);
    for (size_t i = 0; i < vertices; ++i) {
        xyz[3 * i] = t.positions[i].x;
        xyz[3 * i + 1] = t.positions[i].y;
        xyz[3 * i + 2] = -t.positions[i].z;
        const uint32_t c = t.colours[i / 3];
        rgba[4 * i] = static_cast<uint8_t>(c >> 16);
        rgba[4 * i + 1] = static_cast<uint8_t>(c >> 8);
        rgba[4 * i + 2] = static_cast<uint8_t>(c);
        rgba[4 * i + 3] = 255;
    }
    glViewport(0, 0, t.width, t.height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    const double halfW = 0.5 * t.width / t.focal * t.nearZ;
    const double halfH = 0.5 * t.height / t.focal * t.nearZ;
    glFrustum(-halfW, halfW, -halfH, halfH, t.nearZ, t.farZ);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDisable(GL_DITHER);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, xyz.data());
    if (t.texCoords != nullptr) {
        std::vector<uint8_t> image(static_cast<size_t>(t.side) * t.side * 4);
        for (size_t i = 0; i < image.size() / 4; ++i) {
            image[4 * i] = static_cast<uint8_t>(t.texels[i] >> 16);
            image[4 * i + 1] = static_cast<uint8_t>(t.texels[i] >> 8);
            image[4 * i + 2] = static_cast<uint8_t>(t.texels[i]);
            image[4 * i + 3] = 255;
        }
        GLuint name = 0;
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, t.side, t.side, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     image.data());
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
        glEnable(GL_TEXTURE_2D);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, sizeof(MeshTexCoord), &t.texCoords[0].u);
    } else {
        glEnableClientState(GL_COLOR_ARRAY);
        glColorPointer(4, GL_UNSIGNED_BYTE, 0, rgba.data());
    }
    const auto frame = [&] {
        glClearColor(0, 0, 0, 0);
        glClearDepth(1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices));
        glFinish();
    };
    frame();  // shaders compiled and texture uploaded before the clock starts
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const std::clock_t cpuStart = std::clock();
    int frames = 0;
    while (frames < 3 || Clock::now() - start < std::chrono::milliseconds(700)) {
        frame();
        ++frames;
    }
    // Processor time, like the rasteriser's runs, so that other work on the
    // machine does not count against the peer.
    const double seconds =
        static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC / frames;
    std::vector<uint8_t> covered(buffer.size());
    for (size_t i = 0; i < buffer.size(); ++i) covered[i] = buffer[i] != 0 ? 1 : 0;
    OSMesaDestroyContext(context);
    return WriteAll(fd, &seconds, sizeof seconds) &&
                   WriteAll(fd, covered.data(), covered.size())
               ? 0
               : 1;
}

}  // namespace mesa_peer

// Draws the triangles with Mesa's driver ("softpipe" or "llvmpipe"); ok is
// false when the driver cannot be loaded or the child fails.
inline MesaResult DrawWithMesa(const char* driver, const MesaTriangles& t) {
    MesaResult result;
    int fds[2];
    if (pipe(fds) != 0) return result;
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return result;
    }
    if (pid == 0) {
        close(fds[0]);
        _exit(mesa_peer::DrawInChild(driver, t, fds[1]));
    }
    close(fds[1]);
    result.covered.resize(static_cast<size_t>(t.width) * t.height);
    const bool read = mesa_peer::ReadAll(fds[0], &result.secondsPerFrame,
                                         sizeof result.secondsPerFrame) &&
                      mesa_peer::ReadAll(fds[0], result.covered.data(), result.covered.size());
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    result.ok = read && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return result;
}

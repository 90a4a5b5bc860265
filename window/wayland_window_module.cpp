// The module the window loads on Wayland where the Vulkan loader would be,
// so that SDL 2.26 makes its window without OpenGL. SDL makes every Wayland
// window an OpenGL one unless it is a Vulkan one, and so loads Mesa (with
// LLVM: some 50 MB) for a picture that goes into shared memory anyway
// (window/wayland_surface.h). For a Vulkan window SDL asks the loader only
// whether it has the surface extensions; Vulkan itself is never used, since
// nothing asks SDL for a Vulkan surface. This module answers that question
// and nothing else.
#include <cstdint>
#include <cstring>

namespace {

// As vulkan_core.h lays it out.
struct ExtensionProperties {
    char extensionName[256];
    std::uint32_t specVersion;
};
constexpr int kSuccess = 0;
constexpr int kIncomplete = 5;

int enumerateInstanceExtensionProperties(const char* /*layer*/, std::uint32_t* count, ExtensionProperties* out) {
    static const char* const kNames[] = {"VK_KHR_surface", "VK_KHR_wayland_surface"};
    constexpr std::uint32_t kCount = 2;
    if (out == nullptr) {
        *count = kCount;
        return kSuccess;
    }
    const std::uint32_t n = *count < kCount ? *count : kCount;
    for (std::uint32_t i = 0; i < n; ++i) {
        std::memset(&out[i], 0, sizeof out[i]);
        std::strcpy(out[i].extensionName, kNames[i]);
        out[i].specVersion = 1;
    }
    *count = n;
    return n < kCount ? kIncomplete : kSuccess;
}

}  // namespace

using VoidFunction = void (*)();

extern "C" __attribute__((visibility("default"))) VoidFunction vkGetInstanceProcAddr(void* instance, const char* name) {
    if (instance == nullptr && std::strcmp(name, "vkEnumerateInstanceExtensionProperties") == 0)
        return reinterpret_cast<VoidFunction>(&enumerateInstanceExtensionProperties);
    return nullptr;
}

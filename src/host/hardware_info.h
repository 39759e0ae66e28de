#pragma once
// What the host tells the editor about the machine, for choosing on-device models.

#include <nlohmann/json.hpp>

namespace zuv::host {

// Installed memory in GiB rounded to one decimal; 0 when the system does not say.
double totalMemoryGb();

// {platform, arch, totalMemoryGb, gpuVramGb: 0, gpuName: null}. The host does not probe
// the GPU; the editor treats 0 and null as "unknown".
nlohmann::json hardwareInfo();

} // namespace zuv::host

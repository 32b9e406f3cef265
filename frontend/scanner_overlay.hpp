#pragma once

#include "frontend/canvas.hpp"
#include "frontend/resources.hpp"
#include "runtime/interactions/scanner_hud.hpp"

#include <vector>

namespace vorel::frontend {

// The scanner's view on the top screen: the frame with its zoom meter, pulsing markers over
// scannable targets, the reticle, the scan meter while a scan runs and the information panel.
// The scanner's layouts are laid out for 1024 x 512 and drawn centred at half size. `seconds`
// is the level time, which turns the reticle's spinner.
void drawScannerOverlay(Canvas& canvas, Resources& resources, const runtime::ScannerReticlePose& reticle,
                        float seconds, const std::vector<runtime::ScannerMarkerPose>& markers,
                        const runtime::ScannerInfoPose& info);

}  // namespace vorel::frontend

import QtQuick
import Qt5Compat.GraphicalEffects
import Zelbo

// The blur of the welcome screen's veil (Gaussian, 3 units). In a file of its own so that the
// graphical-effects module, its plugin and shader compiler are loaded only when SplashVeil asks for
// it, after the first frame. Used by SplashVeil only.
GaussianBlur {
    deviation: 3 * ScreenScale.r
    radius: Math.ceil(2 * deviation)
    samples: 2 * radius + 1
}

#pragma once
// The view basis of each cube face (+X, −X, +Y, −Y, +Z, −Z): its x, y and z
// axis, the rows of the face's world-to-camera rotation.
extern const float kCubemapOrthoBases[6][3][3];

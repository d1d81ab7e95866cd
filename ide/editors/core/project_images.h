// The project's image nodes as the asset editors list them (the sprite
// editor's source images, the tile map editor's tilesets).
#pragma once

#include <vector>

class TProjectManager;
class TProjectNode;

// Every image node, depth first through the folders, in tree order.
std::vector<const TProjectNode*> ProjectImageNodes(const TProjectManager& project);

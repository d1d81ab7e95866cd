/*
 * Lists every image node in the project tree for the asset editors' pickers, in depth-first tree
 * order.
 */
#include "ide/editors/core/project_images.h"

#include <memory>

#include "ide/shell/core/project/project_manager.h"
#include "ide/shell/core/project/project_node.h"

namespace {

void CollectImageNodes(const std::vector<std::unique_ptr<TProjectNode>>& nodes, std::vector<const TProjectNode*>& out) {
  for (const auto& node : nodes) {
    if (node->NodeType == pnImage) out.push_back(node.get());
    // Only folders are searched further; an image node's own children are not visited.
    if (node->IsFolder()) CollectImageNodes(node->Children, out);
  }
}

}  // namespace

std::vector<const TProjectNode*> ProjectImageNodes(const TProjectManager& project) {
  std::vector<const TProjectNode*> images;
  CollectImageNodes(project.Roots, images);
  return images;
}

-- Recursion over trees as a script: the driver loop at the top level.
local function insert(node, key)
  if node == nil then return {key = key} end
  if key < node.key then
    node.left = insert(node.left, key)
  elseif key > node.key then
    node.right = insert(node.right, key)
  end
  return node
end

local function contains(node, key)
  if node == nil then return false end
  if key == node.key then return true end
  if key < node.key then return contains(node.left, key) end
  return contains(node.right, key)
end

local function sum(node)
  if node == nil then return 0 end
  return (node.key % 1000 + sum(node.left) + sum(node.right)) % 1000007
end

local function height(node)
  if node == nil then return 0 end
  local l, r = height(node.left), height(node.right)
  if l > r then return l + 1 end
  return r + 1
end

local n = 20000
local result, seed = 0, 9
for _ = 1, 4 do
  local root = nil
  for _ = 1, n do
    seed = (seed * 75 + 74) % 65537
    root = insert(root, seed)
  end
  local hits = 0
  for i = 0, n - 1 do
    if contains(root, i * 3) then hits = hits + 1 end
  end
  result = (result + hits + sum(root) + height(root)) % 1000007
end
print(result)

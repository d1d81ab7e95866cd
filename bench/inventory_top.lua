-- An inventory of records keyed by item name as a script: the loops at the top level.
local names = {"sword", "shield", "potion", "arrow", "bow", "helmet", "boots", "ring", "gem", "scroll", "key", "map"}
local inventory = {}
for _, name in ipairs(names) do
  inventory[name] = {name = name, count = 0, weight = #name, value = 0}
end
local seed, heaviest = 3, 0
for _ = 1, 1000000 do
  seed = (seed * 75 + 74) % 65537
  local item = inventory[names[seed % 12 + 1]]
  item["count"] = item["count"] + 1
  item["value"] = (item["value"] + seed % 100) % 100000
  local load = item["count"] * item["weight"]
  if load > heaviest then heaviest = load end
  if item["count"] > 5000 then item["count"] = 0 end
end
local total = 0
for _, name in ipairs(names) do
  local item = inventory[name]
  total = total + item["count"] + item["value"]
end
print(total .. " " .. heaviest)

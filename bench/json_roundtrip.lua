-- A JSON round trip: records to text and back through lua-cjson.
local cjson = require("cjson")

local function run(count, rounds)
  local kinds = {"coin", "enemy", "door", "key"}
  local records = {}
  for i = 0, count - 1 do
    records[i + 1] = {id = i, kind = kinds[i % 4 + 1], x = i * 3 % 320, y = i * 7 % 240,
                      tags = {i % 5, i % 11}, alive = i % 3 ~= 0}
  end
  local total = 0
  for _ = 1, rounds do
    local text = cjson.encode(records)
    local back = cjson.decode(text)
    for _, record in ipairs(back) do
      if record["alive"] then
        total = (total + record["x"] + record["y"] + record["tags"][2] + #record["kind"]) % 1000007
      end
    end
  end
  print(string.format("%d %d", total, #records))
end

run(2000, 30)

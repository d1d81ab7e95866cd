-- Splitting, joining, searching and changing the case of lines of text.
local function split(s, sep)
  local parts, start = {}, 1
  while true do
    local i = s:find(sep, start, true)
    if not i then
      parts[#parts + 1] = s:sub(start)
      return parts
    end
    parts[#parts + 1] = s:sub(start, i - 1)
    start = i + #sep
  end
end

local function run(rounds)
  local words = {"alpha", "beta", "gamma", "delta", "coin", "jump", "level", "score", "enemy", "power"}
  local lines = {}
  for i = 0, 199 do
    local parts = {}
    for j = 0, 7 do parts[j + 1] = words[(i * 7 + j * 3) % 10 + 1] end
    lines[i + 1] = table.concat(parts, " ")
  end
  local total, found, upperLength = 0, 0, 0
  for _ = 1, rounds do
    for _, line in ipairs(lines) do
      local parts = split(line, " ")
      total = total + #parts
      if line:find("coin", 1, true) then found = found + 1 end
      local joined = table.concat(parts, ",")
      upperLength = upperLength + #joined:upper()
    end
  end
  print(total .. " " .. found .. " " .. upperLength)
end

run(1500)

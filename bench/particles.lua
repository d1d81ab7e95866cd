-- Objects whose fields are updated every frame: particles in a box.
local Particle = {}
Particle.__index = Particle

function Particle.new(x, y, vx, vy)
  return setmetatable({x = x, y = y, vx = vx, vy = vy, bounces = 0}, Particle)
end

function Particle:update(dt)
  self.vy = self.vy + 9.8 * dt
  self.x = self.x + self.vx * dt
  self.y = self.y + self.vy * dt
  if self.x < 0.0 then
    self.x = 0.0 - self.x
    self.vx = 0.0 - self.vx
    self.bounces = self.bounces + 1
  elseif self.x > 320.0 then
    self.x = 640.0 - self.x
    self.vx = 0.0 - self.vx
    self.bounces = self.bounces + 1
  end
  if self.y > 240.0 then
    self.y = 480.0 - self.y
    self.vy = (0.0 - self.vy) * 0.9
    self.bounces = self.bounces + 1
  end
end

local function trunc(x)
  if x < 0 then return math.ceil(x) end
  return math.floor(x)
end

local function run(count, frames)
  local particles = {}
  local seed = 5
  for i = 1, count do
    seed = (seed * 75 + 74) % 65537
    local vx = (seed % 200 - 100) * 0.5
    seed = (seed * 75 + 74) % 65537
    local vy = (seed % 200 - 100) * 0.25
    particles[i] = Particle.new(160.0, 120.0, vx, vy)
  end
  for _ = 1, frames do
    for _, p in ipairs(particles) do p:update(0.016) end
  end
  local bounces, sx = 0, 0.0
  for _, p in ipairs(particles) do
    bounces = bounces + p.bounces
    sx = sx + p.x
  end
  print(bounces .. " " .. string.format("%d", trunc(sx)))
end

run(1000, 2000)

# Objects whose fields are updated every frame: particles in a box.
class Particle:
    def __init__(self, x, y, vx, vy):
        self.x = x
        self.y = y
        self.vx = vx
        self.vy = vy
        self.bounces = 0

    def update(self, dt):
        self.vy = self.vy + 9.8 * dt
        self.x = self.x + self.vx * dt
        self.y = self.y + self.vy * dt
        if self.x < 0.0:
            self.x = 0.0 - self.x
            self.vx = 0.0 - self.vx
            self.bounces += 1
        elif self.x > 320.0:
            self.x = 640.0 - self.x
            self.vx = 0.0 - self.vx
            self.bounces += 1
        if self.y > 240.0:
            self.y = 480.0 - self.y
            self.vy = (0.0 - self.vy) * 0.9
            self.bounces += 1


def run(count, frames):
    particles = []
    seed = 5
    for i in range(count):
        seed = (seed * 75 + 74) % 65537
        vx = (seed % 200 - 100) * 0.5
        seed = (seed * 75 + 74) % 65537
        vy = (seed % 200 - 100) * 0.25
        particles.append(Particle(160.0, 120.0, vx, vy))
    for _ in range(frames):
        for p in particles:
            p.update(0.016)
    bounces = 0
    sx = 0.0
    for p in particles:
        bounces += p.bounces
        sx = sx + p.x
    print(bounces, int(sx))


run(1000, 2000)

// Triangles of one zone of the target (see SceneZones), given in units of
// the target (0…1, GL rows); canvasPoint as in compositor_vertex.
layout(location = 0) in vec2 unitPoint;
out vec2 canvasPoint;

void main()
{
    gl_Position = vec4(unitPoint * 2.0 - 1.0, 0.0, 1.0);
    canvasPoint = vec2(unitPoint.x, 1.0 - unitPoint.y) * scene.canvasSize;
}

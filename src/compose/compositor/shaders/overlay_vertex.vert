// One quad (4-vertex strip) placed by the overlay record alone.
out vec2 canvasPoint;
out vec2 quadUV;

void main()
{
    vec2 corner = vec2(gl_VertexID & 1, gl_VertexID >> 1);
    vec2 p = overlay.origin + corner * overlay.size;
    canvasPoint = p;
    quadUV = corner;
    vec2 unit = p / overlay.canvasSize;
    gl_Position = vec4(unit.x * 2.0 - 1.0, 1.0 - unit.y * 2.0, 0.0, 1.0);
}

// One triangle covering the target, from the vertex index alone. canvasPoint
// is the screen point in canvas pixels (origin top-left, y down).
out vec2 canvasPoint;

void main()
{
    vec2 t = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2);
    gl_Position = vec4(t * 2.0 - 1.0, 0.0, 1.0);
    canvasPoint = vec2(t.x, 1.0 - t.y) * scene.canvasSize;
}

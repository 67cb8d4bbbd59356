// A full-target triangle for the helper passes that read nothing else.
void main()
{
    vec2 t = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2);
    gl_Position = vec4(t * 2.0 - 1.0, 0.0, 1.0);
}

// The client's draws, dynamic batching, geometry jobs, shared-data releases and
// immediate-mode geometry.

#include "Runtime/GfxDevice/GfxDeviceClient.h"

#include "Runtime/GfxDevice/ThreadedDynamicVBO.h"

#include <cstring>

// ---------------------------------------------------------------------------
// Draws, batching, geometry jobs

void GfxDeviceClient::DrawBuffers(GfxBuffer* indexBuffer, int indexStride, const VertexStreamSource* streams,
                                  int streamCount, const DrawBuffersRange* ranges, int rangeCount,
                                  VertexDeclaration* declaration, ShaderChannelMask channels)
{
    if (!m_Threaded)
    {
        // Translated streams go into a fixed local array, which avoids an allocation per draw.
        VertexStreamSource realStreams[kMaxDrawStreams];
        // The count returned here, not streamCount, is what the real device gets, so it matches
        // the entries filled in.
        const int count = RealStreamsOf(streams, streamCount, realStreams);
        Real().DrawBuffers(RealBufferOf(indexBuffer), indexStride, realStreams, count, ranges, rangeCount,
                           RealDeclarationOf(declaration, Real()), channels);
        return;
    }
    ThreadedStreamBuffer& queue = Queue();
    queue.WriteValueType<int32_t>(kGfxCmd_DrawBuffers);
    // The arguments are built in place in the queue rather than in a local that is then copied.
    // They hold both counts, which a reader needs before it can step over the arrays that follow.
    GfxCmdDrawBuffers* args = queue.GetWritePointer<GfxCmdDrawBuffers>();
    *args = GfxCmdDrawBuffers{indexBuffer, indexStride, streamCount, rangeCount, declaration, channels};
    // Streams and ranges are copied into the queue, so the caller's arrays may go away after the
    // call. The streams still name the client's buffers, just as the arguments hold the client's
    // index buffer and declaration.
    WriteArray(streams, streamCount * sizeof(VertexStreamSource), 8);
    WriteArray(ranges, rangeCount * sizeof(DrawBuffersRange), 4);
    // Published once the arguments and both arrays are in place, so the draw isn't handed over
    // half written.
    queue.WriteSubmitData();
}

// Draws without vertex or index buffers, so there is nothing to translate and both paths pass on
// the same values.
void GfxDeviceClient::DrawNullGeometry(GfxPrimitiveType topology, int vertexCount, int instanceCount)
{
    if (!m_Serialize)
    {
        Real().DrawNullGeometry(topology, vertexCount, instanceCount);
        return;
    }
    WriteCommand(kGfxCmd_DrawNullGeometry);
    Write<uint32_t>(uint32_t(topology));
    Write<int32_t>(vertexCount);
    Write<int32_t>(instanceCount);
}

// The index buffer is the one argument that differs between the paths: real in the direct call,
// the client's in the stream. The three integers keep their order in both.
void GfxDeviceClient::DrawIndexedNullGeometry(GfxPrimitiveType topology, GfxBuffer* indexBuffer, int a, int b, int c)
{
    if (!m_Serialize)
    {
        Real().DrawIndexedNullGeometry(topology, RealBufferOf(indexBuffer), a, b, c);
        return;
    }
    WriteCommand(kGfxCmd_DrawIndexedNullGeometry);
    Write<uint32_t>(uint32_t(topology));
    WritePointer(indexBuffer);
    Write<int32_t>(a);
    Write<int32_t>(b);
    Write<int32_t>(c);
}

void GfxDeviceClient::DrawBuffersIndirect(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                                          VertexDeclaration* declaration, ShaderChannelMask channels,
                                          GfxPrimitiveType topology, ComputeBufferID arguments, unsigned int offset)
{
    // Clamped to the local array of the direct path and the render thread.
    streamCount = std::min<int>(streamCount, kMaxDrawStreams);
    if (!m_Threaded)
    {
        VertexStreamSource realStreams[kMaxDrawStreams];
        // The return value can be ignored here, unlike in DrawBuffers, because streamCount has
        // already been limited to the size of the array.
        RealStreamsOf(streams, streamCount, realStreams);
        Real().DrawBuffersIndirect(RealBufferOf(indexBuffer), realStreams, streamCount,
                                   RealDeclarationOf(declaration, Real()), channels, topology, arguments, offset);
        return;
    }
    ThreadedStreamBuffer& queue = Queue();
    queue.WriteValueType<int32_t>(kGfxCmd_DrawBuffersIndirect);
    // The arguments carry the clamped streamCount, and the array written after them has that same
    // length. A count one above kMaxDrawStreams thus loses its last stream in both modes.
    GfxCmdDrawBuffersIndirect* args = queue.GetWritePointer<GfxCmdDrawBuffersIndirect>();
    *args = GfxCmdDrawBuffersIndirect{indexBuffer, streamCount, declaration, channels, uint32_t(topology),
                                      arguments.m_ID, offset};
    WriteArray(streams, streamCount * sizeof(VertexStreamSource), 8);
    queue.WriteSubmitData();
}

// The argument buffer is named by ID and needs no translation, so both paths pass the same three
// values.
void GfxDeviceClient::DrawNullGeometryIndirect(GfxPrimitiveType topology, ComputeBufferID arguments, unsigned int offset)
{
    if (!m_Serialize)
    {
        Real().DrawNullGeometryIndirect(topology, arguments, offset);
        return;
    }
    WriteCommand(kGfxCmd_DrawNullGeometryIndirect);
    Write<uint32_t>(uint32_t(topology));
    Write<uint32_t>(arguments.m_ID);
    Write<uint32_t>(offset);
}

// Mixes two ways of naming a buffer: the index buffer is a client pointer and has to be translated
// for the direct call, while the argument buffer is an ID and goes through unchanged.
void GfxDeviceClient::DrawIndexedNullGeometryIndirect(GfxPrimitiveType topology, GfxBuffer* indexBuffer,
                                                      ComputeBufferID arguments, unsigned int offset)
{
    if (!m_Serialize)
    {
        Real().DrawIndexedNullGeometryIndirect(topology, RealBufferOf(indexBuffer), arguments, offset);
        return;
    }
    WriteCommand(kGfxCmd_DrawIndexedNullGeometryIndirect);
    Write<uint32_t>(uint32_t(topology));
    WritePointer(indexBuffer);
    Write<uint32_t>(arguments.m_ID);
    Write<uint32_t>(offset);
}

namespace
{
// The instructions with the real buffers behind the client's.
dynamic_array<GeometryJobInstruction> WithRealBuffers(const GeometryJobInstruction* instructions, unsigned count)
{
    // Works on a copy because the caller's instructions are const and must go on naming the
    // client's buffers. The copy is in temporary memory, meant to be used up within the calling
    // method.
    dynamic_array<GeometryJobInstruction> real(kMemTempAlloc);
    real.assign(instructions, instructions + count);
    // Iterates by reference, as the buffers have to be replaced in the array itself. A loop by
    // value would change throwaway elements and return the client's buffers.
    for (GeometryJobInstruction& instruction : real)
        UseRealBuffers(instruction);
    return real;
}
} // namespace

void GfxDeviceClient::ScheduleGeometryJobsInternal(GeometryJobFunc function, const GeometryJobInstruction* instructions,
                                                   unsigned count)
{
    if (!m_Threaded)
    {
        // This local has to live until the scheduling call returns, as that call is given a
        // pointer into it.
        const dynamic_array<GeometryJobInstruction> real = WithRealBuffers(instructions, count);
        // The getter returns a const reference while scheduling changes the tasks, hence the cast.
        // The empty JobFence means that these jobs wait for nothing.
        const_cast<GeometryJobTasks&>(Real().GetGeometryJobTasks())
            .ScheduleGeometryJobs(Real(), function, real.data(), count, true, JobFence());
        return;
    }
    WriteCommand(kGfxCmd_ScheduleGeometryJobsInternal);
    // The bare function address can be sent because both threads share one address space.
    WritePointer(reinterpret_cast<const void*>(function));
    Write<uint32_t>(count);
    // The instructions are copied with the client's buffers still in them, so the caller may free
    // its array on return.
    WriteArray(instructions, count * sizeof(GeometryJobInstruction), 8);
    // Submitted at once so that the jobs can be scheduled without waiting for later commands to
    // fill the queue.
    SubmitCommands();
}

void GfxDeviceClient::ScheduleGeometryJobsDependsInternal(GeometryJobFunc function,
                                                          const GeometryJobInstruction* instructions, unsigned count,
                                                          const JobFence& dependsOn)
{
    if (m_Threaded)
    {
        ScheduleGeometryJobsInternal(function, instructions, count);
        return;
    }
    // The direct path is the same as in ScheduleGeometryJobsInternal, except that the caller's
    // fence takes the place of the empty one.
    const dynamic_array<GeometryJobInstruction> real = WithRealBuffers(instructions, count);
    const_cast<GeometryJobTasks&>(Real().GetGeometryJobTasks())
        .ScheduleGeometryJobs(Real(), function, real.data(), count, true, dependsOn);
}

void GfxDeviceClient::RunGeometryJobsInternal(GeometryJobFunc function, const GeometryJobInstruction* instructions,
                                              unsigned count)
{
    // With a render thread this is plain scheduling: the jobs are queued and the call returns
    // without waiting for them.
    if (m_Threaded)
    {
        ScheduleGeometryJobsInternal(function, instructions, count);
        return;
    }
    // Without one the jobs run through RunGeometryJobsHere, which takes no fence. The translated
    // copy stays alive for the length of that call.
    const dynamic_array<GeometryJobInstruction> real = WithRealBuffers(instructions, count);
    const_cast<GeometryJobTasks&>(Real().GetGeometryJobTasks()).RunGeometryJobsHere(Real(), function, real.data(), count);
}

void GfxDeviceClient::ScheduleDynamicVBOGeometryJobsInternal(DynamicVBOGeometryJobFunc function,
                                                             DynamicVBOGeometryJobCleanupFunc cleanup,
                                                             DynamicVBOGeometryJobScheduledFunc onScheduled,
                                                             DynamicVBOGeometryJobData* data, unsigned count,
                                                             GfxPrimitiveType primitive, DynamicVBOChunkHandle* handle)
{
    // Here the real device fills in the handle itself, so the client allocates none.
    if (!m_Threaded)
    {
        const_cast<GeometryJobTasks&>(Real().GetGeometryJobTasks())
            .ScheduleDynamicVBOGeometryJobs(Real(), function, cleanup, onScheduled, data, count, primitive, handle);
        return;
    }
    *handle = GetDynamicVBO().AllocateHandle();
    // The handle was allocated above, on the client's side, so the caller has it on return
    // although the jobs are not scheduled yet. The same value is written at the end of the command
    // to tie the two sides together.
    WriteCommand(kGfxCmd_ScheduleDynamicVBOGeometryJobsInternal);
    WritePointer(reinterpret_cast<const void*>(function));
    WritePointer(reinterpret_cast<const void*>(cleanup));
    WritePointer(reinterpret_cast<const void*>(onScheduled));
    Write<uint32_t>(count);
    // Unlike geometry instructions, the job data is passed by pointer and not copied. It has to
    // outlive this call, and the cleanup function travels with it.
    WritePointer(data);
    Write<uint32_t>(uint32_t(primitive));
    Write(*handle);
    SubmitCommands();
}

// Gives one fence back. The ID is retired in the client's own table first, and then the device is
// told which slot to release.
void GfxDeviceClient::PutGeometryJobFence(UniqueSmallID id)
{
    // An ID the client doesn't know is ignored, so nothing reaches the device for it.
    if (!GeometryJobFenceExists(id))
        return;
    m_GeometryJobIDs.DestroyID(id);
    // The slot is the low 24 bits of the ID, and the upper 8 are dropped. An ID of 0x02000005
    // gives index 5, the same slot as 0x01000005, so the check on the whole ID has to come first.
    const uint32_t index = uint32_t(id) & 0xFFFFFF;
    if (m_Threaded)
    {
        WriteCommand(kGfxCmd_PutGeometryJobFence);
        Write<uint32_t>(index);
    }
    else
    {
        const_cast<GeometryJobTasks&>(Real().GetGeometryJobTasks()).PutGeometryJobFence(Real(), index);
    }
}

// Retires all the client's fence IDs in one go, so fences not put back one by one don't carry over
// into the next frame.
void GfxDeviceClient::EndGeometryJobFrame()
{
    m_GeometryJobIDs.DestroyAllIndices();
    if (m_Threaded)
    {
        WriteCommand(kGfxCmd_EndGeometryJobFrame);
        // Sends the end of the frame now, together with the fence releases that
        // PutGeometryJobFence left unsubmitted.
        SubmitCommands();
    }
    else
    {
        Real().EndGeometryJobFrame();
    }
}

// The count is queued rather than added here, so it lands on the real device in order with the
// commands around it.
void GfxDeviceClient::AddSetPassStat()
{
    if (m_Threaded)
        WriteCommand(kGfxCmd_AddSetPassStat);
    else
        Real().AddSetPassStat();
}

// In threaded mode the release waits its turn behind commands already queued, which may still read
// the data. Releasing it directly from this thread could free it under them.
void GfxDeviceClient::ReleaseSharedMeshData(SharedMeshData* data)
{
    if (!m_Threaded)
    {
        Real().ReleaseSharedMeshData(data);
        return;
    }
    // A replayed release would drop a reference that was taken once.
    MarkNotReusable();
    WriteCommand(kGfxCmd_ReleaseSharedMeshData);
    WritePointer(data);
}

// Follows the same rule as the mesh data: the pointer is queued behind earlier uses, and the
// recording is marked because the release is good for one run.
void GfxDeviceClient::ReleaseSharedTextureData(SharedTextureData* data)
{
    if (!m_Threaded)
    {
        Real().ReleaseSharedTextureData(data);
        return;
    }
    MarkNotReusable();
    WriteCommand(kGfxCmd_ReleaseSharedTextureData);
    WritePointer(data);
}

// The argument stays in use until the queued release is reached, so the caller must not free it
// itself after this call.
void GfxDeviceClient::ReleaseAsyncCommandHeader(GfxDeviceAsyncCommand::Arg* arg)
{
    if (!m_Threaded)
    {
        Real().ReleaseAsyncCommandHeader(arg);
        return;
    }
    MarkNotReusable();
    WriteCommand(kGfxCmd_ReleaseAsyncCommandHeader);
    WritePointer(arg);
}

// Opens a batch that DynamicBatchMesh adds to and EndDynamicBatching closes. The three have to be
// called in that order, and the queue keeps it.
void GfxDeviceClient::BeginDynamicBatching(ShaderChannelMask channels, ShaderChannelMask availableChannels,
                                           uint32_t stride, VertexDeclaration* declaration, size_t maxVertices,
                                           size_t maxIndices, GfxPrimitiveType primitive)
{
    if (!m_Threaded)
    {
        Real().BeginDynamicBatching(channels, availableChannels, stride, RealDeclarationOf(declaration, Real()),
                                    maxVertices, maxIndices, primitive);
        return;
    }
    WriteCommand(kGfxCmd_BeginDynamicBatching);
    // The struct holds the client's declaration, while the direct path above has to pass the real
    // one.
    GfxCmdBeginDynamicBatching args = {channels, availableChannels, stride, declaration, maxVertices, maxIndices,
                                       uint32_t(primitive)};
    Write(args);
}

// Adds one mesh to the open batch. The matrix and the small values are written into the stream,
// but the geometry itself is not.
void GfxDeviceClient::DynamicBatchMesh(const Matrix4x4f& matrix, const VertexBufferData& data, uint32_t firstVertex,
                                       uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount,
                                       GfxTransformVerticesFlags flags, uint32_t extra)
{
    if (!m_Threaded)
    {
        Real().DynamicBatchMesh(matrix, data, firstVertex, vertexCount, indices, indexCount, flags, extra);
        return;
    }
    WriteCommand(kGfxCmd_DynamicBatchMesh);
    Write(matrix);
    // Copies the descriptor and not what it may point to, so vertex memory behind it has to stay
    // valid until the command is read.
    Write(data);
    Write<uint32_t>(firstVertex);
    Write<uint32_t>(vertexCount);
    // The indices are sent as an address too. The caller must keep them unchanged after this
    // returns, as no wait follows.
    WritePointer(indices);
    Write<uint32_t>(indexCount);
    Write<uint32_t>(flags);
    Write<uint32_t>(extra);
    // Submits per mesh, so work on the batch can begin while the caller is still adding to it.
    SubmitCommands();
}

// The transform type is given at the end, when the meshes have already been added. The submit
// sends off the close of the batch.
void GfxDeviceClient::EndDynamicBatching(TransformType transformType)
{
    if (!m_Threaded)
    {
        Real().EndDynamicBatching(transformType);
        return;
    }
    WriteCommand(kGfxCmd_EndDynamicBatching);
    Write<uint32_t>(uint32_t(transformType));
    SubmitCommands();
}

// Returns the threaded kind in both modes and ties it to this client, which must therefore outlive
// it.
DynamicVBO* GfxDeviceClient::CreateDynamicVBO()
{
    return VORLA_NEW(ThreadedDynamicVBO, m_MemoryLabel)(*this);
}

// In serialized mode this queues the flush and submits it, but doesn't wait. On return the real
// device may not have flushed yet.
void GfxDeviceClient::Flush()
{
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_Flush);
        SubmitCommands();
    }
    else
    {
        Real().Flush();
    }
}

// Submits after each vertex. Attributes set before it are merely written, so they go out with it:
// a normal, a color and a vertex make three commands and one submit.
void GfxDeviceClient::ImmediateVertex(float x, float y, float z)
{
    if (!m_Serialize)
    {
        Real().ImmediateVertex(x, y, z);
        return;
    }
    WriteCommand(kGfxCmd_ImmediateVertex);
    Write<float>(x);
    Write<float>(y);
    Write<float>(z);
    SubmitCommands();
}

// Must come before the vertex it is meant for, as the stream keeps the order of the calls.
void GfxDeviceClient::ImmediateNormal(float x, float y, float z)
{
    if (!m_Serialize)
    {
        Real().ImmediateNormal(x, y, z);
        return;
    }
    WriteCommand(kGfxCmd_ImmediateNormal);
    Write<float>(x);
    Write<float>(y);
    Write<float>(z);
}

// Written as four separate floats in the order r, g, b, a, and left for a later submit.
void GfxDeviceClient::ImmediateColor(float r, float g, float b, float a)
{
    if (!m_Serialize)
    {
        Real().ImmediateColor(r, g, b, a);
        return;
    }
    WriteCommand(kGfxCmd_ImmediateColor);
    Write<float>(r);
    Write<float>(g);
    Write<float>(b);
    Write<float>(a);
}

// Has no set number in its payload, which is why it needs a command code apart from
// ImmediateTexCoord.
void GfxDeviceClient::ImmediateTexCoordAll(float x, float y, float z)
{
    if (!m_Serialize)
    {
        Real().ImmediateTexCoordAll(x, y, z);
        return;
    }
    WriteCommand(kGfxCmd_ImmediateTexCoordAll);
    Write<float>(x);
    Write<float>(y);
    Write<float>(z);
}

// The set number is written ahead of the coordinates as a signed 32-bit value, to match the int
// parameter.
void GfxDeviceClient::ImmediateTexCoord(int set, float x, float y, float z)
{
    if (!m_Serialize)
    {
        Real().ImmediateTexCoord(set, x, y, z);
        return;
    }
    WriteCommand(kGfxCmd_ImmediateTexCoord);
    Write<int32_t>(set);
    Write<float>(x);
    Write<float>(y);
    Write<float>(z);
}

// Starts immediate geometry. The primitive and channels are sent here once and are not repeated
// with the vertices.
void GfxDeviceClient::ImmediateBegin(GfxPrimitiveType primitive, ShaderChannelMask channels)
{
    if (!m_Serialize)
    {
        Real().ImmediateBegin(primitive, channels);
        return;
    }
    WriteCommand(kGfxCmd_ImmediateBegin);
    Write<uint32_t>(uint32_t(primitive));
    Write<uint32_t>(channels);
    SubmitCommands();
}

// Closes what ImmediateBegin opened. The submit also sends attributes written after the last
// vertex, which would otherwise stay in the queue.
void GfxDeviceClient::ImmediateEnd()
{
    if (!m_Serialize)
    {
        Real().ImmediateEnd();
        return;
    }
    WriteCommand(kGfxCmd_ImmediateEnd);
    SubmitCommands();
}

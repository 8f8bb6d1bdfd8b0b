# The vyx tool and the library, for batch and cluster work (see the README's
# cluster recipe):
#   docker build -t registry.example/vyx:2.5 .
#   docker push registry.example/vyx:2.5
FROM debian:bookworm AS build
RUN apt-get update \
 && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends \
      cmake g++ make pkg-config libucl-dev libjpeg62-turbo-dev libsimde-dev \
      libcli11-dev libspng-dev zlib1g-dev libwebp-dev \
 && rm -rf /var/lib/apt/lists/*
WORKDIR /src
COPY . .
RUN cmake -S . -B /build -DCMAKE_BUILD_TYPE=Release -DVYX_TESTS=OFF -DVYX_GUI=OFF \
 && cmake --build /build -j "$(nproc)" \
 && cmake --install /build --prefix /opt/vyx

# Only what the tool and the library need at run time.
FROM debian:bookworm-slim
RUN apt-get update \
 && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends \
      libucl1 libjpeg62-turbo libspng0 libwebp7 libwebpmux3 \
 && rm -rf /var/lib/apt/lists/*
COPY --from=build /opt/vyx /opt/vyx
ENV PATH=/opt/vyx/bin:$PATH
CMD ["vyx", "--help"]

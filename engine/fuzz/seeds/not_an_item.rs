fn handler(State(state): State<AppState>) -> impl IntoResponse {}
